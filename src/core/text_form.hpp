#pragma once
#include <string>

namespace vantrel {

/// The standard text form of a number: integral values without a decimal part,
/// others as the shortest text that reads back to the same double.
std::string toText(double v);
/// Appends the same text to `out`; allocates only when `out` must grow.
void appendText(std::string& out, double v);

/// printf's "%.10g".
std::string toTextG10(double v);

}  // namespace vantrel
