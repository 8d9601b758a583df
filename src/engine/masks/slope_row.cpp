#include "engine/masks/slope_row.hpp"

#include <utility>

namespace vantrel::masks {

namespace {
/// Spreads neighbouring columns (the usual writes) over the table.
std::size_t hashOf(std::int32_t column) {
    std::uint32_t h = static_cast<std::uint32_t>(column) * 0x9E3779B9u;
    return h ^ (h >> 16);
}
}  // namespace

SlopeRow::Slot* SlopeRow::slotOf(std::int32_t column) const {
    const std::size_t mask = _capacity - 1;
    for (std::size_t i = hashOf(column) & mask, probes = 0; probes < _capacity; i = (i + 1) & mask, ++probes) {
        Slot& slot = _slots[i];
        if (!slot.tile || slot.column == column) return &slot;
    }
    return nullptr;
}

const SlopeTilePtr* SlopeRow::find(std::int32_t column) const {
    const Slot* slot = slotOf(column);
    return slot && slot->tile ? &slot->tile : nullptr;
}

void SlopeRow::store(std::int32_t column, SlopeTilePtr tile) {
    if (!tile) return;
    Slot* slot = slotOf(column);
    if (slot && slot->tile) {
        slot->tile = std::move(tile);
        return;
    }
    // A new cell: small tables fill up, larger ones stay at most three quarters full so
    // that probes stay short.
    const bool roomy = _capacity < 4 ? _count < _capacity : (_count + 1) * 4 <= _capacity * 3;
    if (!roomy) {
        grow();
        slot = slotOf(column);
    }
    slot->column = column;
    slot->tile = std::move(tile);
    ++_count;
}

void SlopeRow::grow() {
    const std::size_t capacity = _capacity ? _capacity * 2 : 1;
    auto slots = std::make_unique<Slot[]>(capacity);
    std::swap(slots, _slots);
    const std::size_t old = _capacity;
    _capacity = capacity;
    for (std::size_t i = 0; i < old; ++i)
        if (slots[i].tile) *slotOf(slots[i].column) = std::move(slots[i]);
}

}  // namespace vantrel::masks
