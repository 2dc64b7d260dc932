#include "vb/SlotTable.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <vector>

namespace {

// An owner's entries: each position's hash, and whether it is still live.
struct Positions {
    std::vector<std::uint32_t> hashes;
    std::vector<bool> live;
    mutable int keysRead = 0;

    std::size_t find(const vb::SlotTable &table, std::uint32_t hash, std::size_t wanted) const
    {
        return table.find(hash, [&](std::size_t position) {
            ++keysRead;
            return live[position] && position == wanted;
        });
    }
};

} // namespace

// Hashes that meet in the table's low bits all find their own position, and the high bits kept
// beside each rule the others out without a key being read; dead positions are passed over.
TEST(SlotTableTest, CollidingHashesFindTheirOwnPositions)
{
    Positions owner;
    vb::SlotTable table = vb::SlotTable::withRoomFor(8);
    ASSERT_EQ(table.places(), 16U);
    for (std::uint32_t i = 0; i < 8; ++i) {
        owner.hashes.push_back(5 + (i << 20)); // one start place, other high bits
        owner.live.push_back(true);
        ASSERT_TRUE(table.roomFor(i + 1));
        table.place(owner.hashes.back(), i);
    }
    EXPECT_FALSE(table.roomFor(9));
    for (std::size_t i = 0; i < 8; ++i) {
        owner.keysRead = 0;
        EXPECT_EQ(owner.find(table, owner.hashes[i], i), i);
        EXPECT_EQ(owner.keysRead, 1) << i;
    }
    EXPECT_EQ(owner.find(table, 5 + (99u << 20), 0), vb::SlotTable::npos);

    owner.live[3] = false;
    EXPECT_EQ(owner.find(table, owner.hashes[3], 3), vb::SlotTable::npos);
    EXPECT_EQ(owner.find(table, owner.hashes[4], 4), 4U);
}

// A table laid out anew for more positions places the live ones only; a copy is a table of its
// own; a table never made finds nothing.
TEST(SlotTableTest, GrowsCopiesAndStartsEmpty)
{
    Positions owner;
    EXPECT_FALSE(vb::SlotTable().made());
    EXPECT_EQ(owner.find(vb::SlotTable(), 1, 0), vb::SlotTable::npos);

    vb::SlotTable table = vb::SlotTable::withRoomFor(1);
    for (std::uint32_t i = 0; i < 1000; ++i) {
        owner.hashes.push_back(i * 2654435761u);
        owner.live.push_back(i % 3 != 0);
        if (!table.roomFor(i + 1)) {
            table = vb::SlotTable::withRoomFor(i + 1);
            table.placeAll(
                i, [&](std::size_t p) { return bool(owner.live[p]); }, [&](std::size_t p) { return owner.hashes[p]; });
        }
        if (owner.live[i])
            table.place(owner.hashes[i], i);
    }
    EXPECT_EQ(table.places(), 2048U);
    const vb::SlotTable copy = table;
    table.reset();
    EXPECT_EQ(owner.find(table, owner.hashes[1], 1), vb::SlotTable::npos);
    for (std::size_t i = 0; i < 1000; ++i)
        EXPECT_EQ(owner.find(copy, owner.hashes[i], i), i % 3 != 0 ? i : vb::SlotTable::npos) << i;
}
