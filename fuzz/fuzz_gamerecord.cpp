// Saved game records read back into the play screen's test location (three
// scenes: the hall, the cellar and the attic, with their draw lists, areas,
// events, animations and dialogues). A record is applied only after the
// whole-record check; every record the check lets through is then walked
// exactly as the screen applies it, from an allocation of the record's own
// size, so a read past its end is caught.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/play/gamerecord.h"

namespace {

GameRecordLayout FixtureLayout()
{
    GameRecordLayout layout;
    layout.hudBytes = 3;    // hint level, total parts, parts found
    layout.inventories = 3; // key, journal, gem
    layout.events = 12;
    // hall: 3 layers, 4 items, 2 areas; cellar: 1 layer, 3 areas; attic:
    // 2 layers, 7 items, 2 areas. Items and layers keep 1 byte, areas 2.
    layout.scenes = {{3 + 4 + 2 * 2, 2, 0}, {1 + 3 * 2, 3, 0}, {2 + 7 + 2 * 2, 2, 0}};
    layout.hasAnimation = [](unsigned char index) { return index < 5; };
    layout.hasDialog = [](str const& name) {
        return name == str("intro") || name == str("keyfound") || name == str("journal");
    };
    return layout;
}

// The reads the screen makes of a record that fits, in its order.
unsigned int Walk(GameRecordLayout const& layout, unsigned char const* r, size_t size, GameRecordPieces const& at)
{
    unsigned int sum = r[0] + r[1] + r[2] + r[3] + r[4] + r[5] + r[6];
    size_t p = at.hud;
    for (size_t i = 0; i < layout.hudBytes; ++i)
        sum += r[p++];
    for (size_t i = 0; i < 2 * layout.inventories; ++i)
        sum += r[p++];
    for (GameRecordLayout::Scene const& scene : layout.scenes) {
        for (size_t i = 0; i < scene.entityBytes; ++i)
            sum += r[p++];
        size_t const queued = r[p + 1];
        for (size_t i = 0; i < 2 + queued + scene.tailBytes; ++i)
            sum += r[p++];
    }
    if (p != at.completed)
        abort();
    size_t const completed = r[p++];
    for (size_t i = 0; i < completed; ++i)
        sum += r[p++];
    if (p != at.dialog || p > size)
        abort();
    for (; p < size; ++p)
        sum += r[p];
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static GameRecordLayout const layout = FixtureLayout();
    auto* record = static_cast<unsigned char*>(malloc(size ? size : 1));
    if (size)
        memcpy(record, data, size);
    str why;
    GameRecordPieces pieces;
    static volatile unsigned int sink = 0;
    if (nbGameRecordFits(layout, record, size, why, &pieces))
        sink = sink + Walk(layout, record, size, pieces);
    else if (why.length() == 0)
        abort();
    free(record);
    return 0;
}
