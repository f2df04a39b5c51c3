/*
 * Builds and runs the credits roll. Layout reads the description once and stacks images and text
 * objects into one column, each entry placed at its own y offset. It then starts a single TM_Move
 * on m_scrollTransform, which drives m_scrollSpec, the draw spec every entry is drawn through.
 * When the move ends, its callback only raises m_complete; OnTaskAnimate runs the completion
 * script later, while the roll is not paused. Pause and Resume, reachable from Lua, hold both the
 * transform and the image updates, and OnMessage re-pauses the roll after the framework resumes
 * every transform.
 */
#include "framework/shell/textscroll.h"

#include <cmath>
#include <map>

#include "framework/core/descriptionkeys.h"
#include "framework/core/frameworkutils.h"
#include "framework/core/logerror.h"
#include "framework/motion/instruction.h"
#include "framework/motion/transformmanager.h"
#include "framework/motion/transformsets.h"
#include "framework/screens/screenutils.h"
#include "framework/widgets/animatedbitmap.h"
#include "framework/widgets/qfbutton.h"
#include "framework/widgets/textobject.h"
#include "nblib/render/renderer.h"
#include "nblib/render/textsprite.h"
#include "nblib/script/message.h"
#include "nblib/script/script.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowstyle.h"

namespace {

// Of these keys, texttypes and objects are the two tables marked true, and Layout fails without
// either.
static nbDescriptionSchemaRegistrar const s_keys({
    "TextScroll",
    "GameWindow",
    "A column of texts and images rolled up the screen, then a script.",
    {{"scrollspeed", TKeyKind::Number, false, "speed of the roll, pixels a second"},
     {"completestring", TKeyKind::String, false, "Lua run when the roll has ended"},
     {"texttypes", TKeyKind::Table, true, "text styles by name, each a text-object description", nullptr},
     {"objects", TKeyKind::Table, true, "the column's entries, top first", "TextScroll.object[]"}}});
static nbDescriptionSchemaRegistrar const s_objectKeys({
    "TextScroll.object",
    nullptr,
    "One entry of the column: an image, or a text of a text type.",
    {{"type", TKeyKind::String, false, "\"image\", or the name of a text type"},
     {"yoffset", TKeyKind::Number, false, "space added before the entry, pixels (negative overlaps)"},
     {"text", TKeyKind::String, false, "text entries: string-table id of the text"},
     {"leftimage", TKeyKind::Table, false, "text entries: animated bitmap at the text's left edge"},
     {"rightimage", TKeyKind::Table, false, "text entries: animated bitmap at the text's right edge"},
     {"bitmap", TKeyKind::Table, false, "image entries: the animated bitmap"}}});

constexpr float kScreenHeight = 600.0f;

void MoveBy(AnimatedBitmap& bitmap, float dx, float dy)
{
    TM_Transform2D& t = bitmap.GetTransform();
    t.SetX(t.GetX() + dx);
    t.SetY(t.GetY() + dy);
}

}  // namespace

TWindow* TextScrollDynamicCreate() { return new TextScroll(); }

intptr_t TextScroll::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("TextScroll", &TextScrollDynamicCreate);
    return id;
}

// m_scrollTransform is bound to m_scrollSpec in the initializer list, which works because the
// header declares m_scrollSpec first. Without a window script no bindings are made, so scripts
// then cannot call PauseTextScroll or ResumeTextScroll.
TextScroll::TextScroll() : m_scrollTransform(m_scrollSpec)
{
    m_scrollSpec.mBlendMode = -1;
    if (TScript* script = nbWindowScript()) {
        lua_State* L = script->GetState();
        m_bindings.Register(L, "PauseTextScroll", this, &TextScroll::Pause);
        m_bindings.Register(L, "ResumeTextScroll", this, &TextScroll::Resume);
    }
}

TextScroll::~TextScroll()
{
    // The roll and its callback go before the lists they would touch.
    nbCancelTransform(m_scrollTransform);
}

// Example: a 400-pixel column at 100 pixels a second takes (1000 / 100) * 1000 = 10000 ms. A speed
// of 0 with a positive numerator gives infinity and so the top value. A negative speed gives a
// negative time and so 0.
unsigned int TextScroll::RollDuration(float height, float speed)
{
    float const ms = ((600.0f + height) / speed) * 1000.0f;
    if (std::isnan(ms) || ms <= 0.0f)
        return 0;
    if (ms >= 4294967295.0f)
        return 4294967295u;
    return static_cast<unsigned int>(ms);
}

bool TextScroll::Layout(TWindowStyle& style)
{
    float const speed = static_cast<float>(style.GetNumber(str("scrollspeed"), 0));
    m_completeScript = style.GetString(str("completestring"), str());

    nbHeldTable textTypes, objects;
    textTypes = nbStyleTable(style, "texttypes");
    if (!textTypes) {
        LogError("Cannot find 'texttypes' table in TextScroll!", str(__FILE__), __LINE__, false);
        return false;
    }
    objects = nbStyleTable(style, "objects");
    if (!objects) {
        LogError("Cannot find 'objects' table in TextScroll!", str(__FILE__), __LINE__, false);
        return false;
    }
    // The text types by name; the handles live until the layout is done.
    std::map<str, std::unique_ptr<TLuaTable>> types;
    {
        // Walks every key of texttypes. Table values are kept by name, and the map owns their
        // handles; the handle of any other value is deleted at once.
        TLuaObjectWrapper* key = nullptr;
        while (TLuaTable* value = textTypes->GetNext(&key)) {
            if (nbHoldsTable(value))
                types[key->AsString()].reset(value);
            else
                delete value;
        }
    }

    float h = 0;
    int const count = objects->GetSize();
    // Lua arrays start at 1. h is the running bottom of the column: each entry's top is h plus its
    // yoffset, so a negative yoffset overlaps the entry above.
    for (int i = 1; i <= count; ++i) {
        nbHeldTable entry, bitmap;
        entry = nbOnlyTable(objects->GetTable(i));
        // An entry that is not a table ends the column: the entries after it are not laid out,
        // though the roll is still started.
        if (!entry)
            break;
        str const type = entry->GetString("type", str());
        float const top = h + static_cast<float>(entry->GetNumber("yoffset", 0));
        if (type == str("image")) {
            bitmap = nbOnlyTable(entry->GetTable("bitmap"));
            if (!bitmap) {
                // Nothing to build the picture from: the entry is left out.
                LogError(str::getFormatted("Image entry %d in TextScroll has no 'bitmap' table!", i).c_str(),
                         str(__FILE__), __LINE__, false);
                continue;
            }
            std::shared_ptr<AnimatedBitmap> image = AnimatedBitmap::Create(bitmap);
            MoveBy(*image, 0, top);
            m_images.push_back(image);
            h = top + static_cast<float>(image->GetHeight());
            continue;
        }
        auto const found = types.find(type);
        // An unknown text type fails the whole layout, so Init skips GameWindow::Init and no roll
        // starts. An image entry without a bitmap, by contrast, is only skipped.
        if (found == types.end()) {
            LogError(str::getFormatted("Cannot find table for text type '%s'!", type.c_str()).c_str(), str(__FILE__),
                     __LINE__, false);
            return false;
        }
        std::shared_ptr<TextObject> text = TextObject::Create(found->second.get());
        TVec2 const xy = text->GetXY();
        text->SetXY(xy.x, xy.y + top);
        text->SetText(nbStringTableText(entry->GetString("text", str())));
        TRect bounds;
        if (text->m_textSprite)
            bounds = text->m_textSprite->GetTextBounds(TDrawSpec());
        // middle is the vertical centre of the text's bounds in column space; side images go at
        // the bounds' left or right edge and at that height. Example: top 120 with bounds top 5
        // and bottom 45 gives middle 120 + 5 + 20 = 145.
        float const middle = top + static_cast<float>(bounds.top) +
                             static_cast<float>(bounds.bottom - bounds.top) * 0.5f;
        struct {
            char const* key;
            int edge;
        } const sides[] = {{"leftimage", bounds.left}, {"rightimage", bounds.right}};
        for (auto const& side : sides) {
            nbHeldTable description;
            description = nbOnlyTable(entry->GetTable(side.key));
            if (!description)
                continue;
            std::shared_ptr<AnimatedBitmap> image = AnimatedBitmap::Create(description);
            MoveBy(*image, static_cast<float>(side.edge), middle);
            m_images.push_back(image);
        }
        // h grows by the bounds' height only, not by bounds.top: in the example h becomes 120 + 40
        // = 160. Side images never change h.
        h = top + static_cast<float>(bounds.bottom - bounds.top);
        m_texts.push_back(text);
    }

    m_height = h;
    m_duration = RollDuration(h, speed);
    // The move spans y from -h to 600, a distance of 600 + h, which is what RollDuration divides
    // by the speed; so the column travels at the described pixels a second.
    auto* move = new TM_Move(m_duration, TVec2(0, -h), TVec2(0, kScreenHeight), false, 0, TM_Instruction::ms_none,
                             true);
    nbRunSet(m_scrollTransform, {move}, &TextScroll::CallbackTextComplete, this);
    return true;
}

void TextScroll::Init(TWindowStyle& style)
{
    if (!Layout(style))
        return;
    GameWindow::Init(style);
}

void TextScroll::Pause()
{
    m_paused = true;
    nbPauseTransform(true, &m_scrollTransform);
}

void TextScroll::Resume()
{
    m_paused = false;
    nbPauseTransform(false, &m_scrollTransform);
}

// Only raises a flag; the completion script runs later from OnTaskAnimate, outside the transform's
// callback.
void TextScroll::CallbackTextComplete(void* context, TM_Transform*) { static_cast<TextScroll*>(context)->m_complete = true; }

bool TextScroll::OnTaskAnimate()
{
    // While paused, a pending completion stays pending and the images hold still, but the base
    // class still animates.
    if (!m_paused) {
        if (m_complete) {
            m_complete = false;
            // The script may close this screen: run a copy.
            str const script = m_completeScript;
            if (TScript* windowScript = nbWindowScript())
                windowScript->DoLuaString(script);
        }
        for (auto const& image : m_images)
            image->Update();
    }
    return GameWindow::OnTaskAnimate();
}

void TextScroll::Draw()
{
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer)
        return;
    // Begin2d reports whether it entered 2D mode, and End2d is called only in that case. Images
    // are drawn after texts, so images cover texts where they overlap.
    bool const entered = renderer->Begin2d();
    GameWindow::Draw();
    nbDrawScreenQuad(1.0f);
    for (auto const& text : m_texts)
        text->Draw(m_scrollSpec);
    for (auto const& image : m_images)
        image->Draw(m_scrollSpec);
    if (entered)
        renderer->End2d();
}

bool TextScroll::OnMessage(TMessage* message)
{
    if (!message)
        return false;
    // This message presses the child button named menu. It is refused while paused, and counted as
    // handled even when no such button exists.
    if (message->mType == TMessage::kUserMessageBase + 1) {
        if (m_paused)
            return false;
        TWindow* menu = GetChildWindow(str("menu"), -1);
        if (menu && menu->IsKindOf(QFButton::ClassId()))
            static_cast<QFButton*>(menu)->DoCommand();
        return true;
    }
    if (message->mType == TMessage::kUserMessageBase + 2) {
        // An unpaused roll has nothing to restore, so the message is left unhandled.
        if (!m_paused)
            return false;
        // The framework resumed every transform on the way back.
        nbPauseTransform(true, &m_scrollTransform);
        return true;
    }
    return false;
}
