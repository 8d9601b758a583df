#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/masks/slope_tile.hpp"

namespace vantrel::masks {

/// The written cells of one row of a sloped grid, found by column: an open-addressed hash
/// table, so a write costs the same whatever order the columns come in, and the row holds
/// only the cells written (a row never written holds nothing).
class SlopeRow {
public:
    SlopeRow() = default;
    SlopeRow(SlopeRow&&) noexcept = default;
    SlopeRow& operator=(SlopeRow&&) noexcept = default;

    /// The record written at the column, or null.
    const SlopeTilePtr* find(std::int32_t column) const;
    /// Stores the record at the column, replacing what was written there. A null record is
    /// not stored.
    void store(std::int32_t column, SlopeTilePtr tile);

    /// The number of cells written.
    std::size_t size() const { return _count; }
    bool empty() const { return _count == 0; }
    /// The heap memory the row holds.
    std::size_t bytes() const { return _capacity * sizeof(Slot); }

    /// f(column, record) for every written cell, in no particular order.
    template <class F>
    void forEach(F f) const {
        for (std::size_t i = 0; i < _capacity; ++i)
            if (_slots[i].tile) f(_slots[i].column, _slots[i].tile);
    }

private:
    /// A slot with no record is free; nothing is ever taken out, so a free slot ends a probe.
    struct Slot {
        std::int32_t column = 0;
        SlopeTilePtr tile;
    };
    std::unique_ptr<Slot[]> _slots;
    std::size_t _capacity = 0;  // 0 or a power of two
    std::size_t _count = 0;

    /// The slot holding the column, or the free slot where it would go; null when the table
    /// is full without it.
    Slot* slotOf(std::int32_t column) const;
    void grow();
};

}  // namespace vantrel::masks
