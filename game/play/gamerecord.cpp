/*
 * Walks a saved game record in the order the layout describes, and rejects it at the first read
 * that would pass its end or the first scene, event, area, animation or dialogue it names that the
 * location lacks. The reason goes into why. One running position moves through seven fixed bytes,
 * the HUD bytes, two bytes per inventory, each scene's pieces, the completed animations and a
 * trailing dialogue name. When the whole record fits and pieces is given, pieces receives where
 * the completed list and the dialogue start.
 */
#include "game/play/gamerecord.h"

#include <string>

namespace {

// Stores the reason and returns false, so each failed check is a single return statement.
bool Refuse(str& why, char const* reason)
{
    why = reason;
    return false;
}

}  // namespace

bool nbGameRecordFits(GameRecordLayout const& layout, unsigned char const* record, size_t size, str& why,
                      GameRecordPieces* pieces)
{
    char const* const tooShort = "the record is too short";
    // The position marks the end of what must be present so far. For example, with hudBytes 3 the
    // first check needs 10 bytes, and two inventories then raise the need to 14.
    size_t position = 7 + layout.hudBytes;
    if (!record || size < position)
        return Refuse(why, tooShort);
    // Byte 4 indexes scenes and must be below their count. Bytes 5 and 6 may equal events or the
    // chosen scene's areas. Byte 6 is measured against the scene that byte 4 picks.
    if (record[4] >= layout.scenes.size())
        return Refuse(why, "its scene is not in the location");
    if (record[5] > layout.events)
        return Refuse(why, "its pending event is not in the location");
    if (record[6] > layout.scenes[record[4]].areas)
        return Refuse(why, "its selected area is not in the scene");
    position += 2 * layout.inventories;
    if (size < position)
        return Refuse(why, tooShort);
    for (GameRecordLayout::Scene const& scene : layout.scenes) {
        // The draw list's records, then the scene's own: its dialogue
        // byte, its counted queued animations and its fixed tail.
        position += scene.entityBytes;
        if (size < position + 2)
            return Refuse(why, tooShort);
        // For each scene, the byte after its dialogue byte counts its queued animation ids. For
        // example, entityBytes 5, a count of 2 and tailBytes 4 move position from 14 to 27.
        size_t const queued = record[position + 1];
        position += 2;
        if (size < position + queued)
            return Refuse(why, tooShort);
        for (size_t i = 0; i < queued; ++i)
            if (!layout.hasAnimation || !layout.hasAnimation(record[position + i]))
                return Refuse(why, "a queued animation is not in the location");
        position += queued + scene.tailBytes;
    }
    if (size < position + 1)
        return Refuse(why, tooShort);
    size_t const completedAt = position;
    size_t const completed = record[position++];
    if (size < position + completed)
        return Refuse(why, tooShort);
    for (size_t i = 0; i < completed; ++i)
        if (!layout.hasAnimation || !layout.hasAnimation(record[position + i]))
            return Refuse(why, "a completed animation is not in the location");
    position += completed;
    // Showing a dialogue that is not there ends the game.
    if (position < size) {
        // Every byte left over is the dialogue name, with no terminator. An embedded zero byte is
        // refused, because the c_str lookup would otherwise check a shorter name.
        std::string const name(reinterpret_cast<char const*>(record) + position, size - position);
        if (name.find('\0') != std::string::npos || !layout.hasDialog || !layout.hasDialog(str(name.c_str())))
            return Refuse(why, "its pending dialogue is not in the location");
    }
    if (pieces) {
        // The HUD bytes start right after the seven fixed bytes.
        pieces->hud = 7;
        pieces->completed = completedAt;
        pieces->dialog = position;
    }
    return true;
}
