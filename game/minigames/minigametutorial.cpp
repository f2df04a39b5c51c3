/*
 * Builds the tutorial overlay from its description and runs its fade cycle. PostChildrenInit loads
 * the dialog image and the text sprite, lowers the line height until the text fits the box, and
 * leaves the overlay hidden. Show fades it in through m_overlayTransform and binds
 * HideMinigameTutorial in the window script. The fade-in callback marks the overlay shown and
 * enables its buttons; HideMinigameTutorial starts the fade-out, and the fade-out callback calls
 * the continuation once before hiding the overlay. On each frame OnTaskAnimate passes the
 * overlay's alpha and enabled flag to every button through ButtonHandler.
 */
#include "game/minigames/minigametutorial.h"

#include <memory>

#include "framework/core/descriptionkeys.h"
#include "framework/core/logerror.h"
#include "framework/motion/instruction.h"
#include "framework/motion/transformsets.h"
#include "framework/screens/screenutils.h"
#include "framework/widgets/qfbutton.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/textsprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/script.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowstyle.h"

namespace {

char const* const kSourceFile = "minigametutorial";

}  // namespace

TWindow* MinigameTutorialDynamicCreate() { return new MinigameTutorial(); }

intptr_t MinigameTutorial::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("MinigameTutorial", &MinigameTutorialDynamicCreate);
    return id;
}

// Handles the window, then walks its children with this same handler, so buttons nested under
// other windows are reached too; returning true lets the walk continue.
bool MinigameTutorial::ButtonHandler::Process(TWindow* window)
{
    if (!window)
        return true;
    if (window->IsKindOf(QFButton::ClassId())) {
        auto* button = static_cast<QFButton*>(window);
        button->Enable(m_buttonsEnabled, true);
        button->SetAlpha(m_buttonAlpha);
    }
    window->ForEachChild(this, false);
    return true;
}

// The transform is built on m_overlaySpec, so the fades change the alpha that Draw and
// OnTaskAnimate read.
MinigameTutorial::MinigameTutorial() : m_overlayTransform(m_overlaySpec), m_dialogSprite(TSprite::Create(0)) {}

// Drops the HideMinigameTutorial binding that Show registered, before the overlay goes.
MinigameTutorial::~MinigameTutorial() { m_bindings.RemoveAll(); }

void MinigameTutorial::PostChildrenInit(TWindowStyle& style)
{
    // TWindow's set-up, not Minigame's.
    TWindow::PostChildrenInit(style);
    std::unique_ptr<TLuaTable> const bounds(style.GetTable(str("bounds")));
    // A missing bounds or font table stops set-up early: no text sprite is made, the fade time
    // stays 0 and the window keeps its visible flag.
    if (!bounds) {
        LogError("No bounds table.", str(kSourceFile), __LINE__, true);
        return;
    }
    std::unique_ptr<TLuaTable> const font(style.GetTable(str("font")));
    if (!font) {
        LogError("No font table.", str(kSourceFile), __LINE__, true);
        return;
    }
    // The font table is read by position: 1 is the font file, 2 the size used as the line height,
    // 3 the colour.
    unsigned int lineHeight = LuaBind::ToUnsigned(font->GetNumber(2.0, 0));

    str const dialog = style.GetString(str("dialog"), str());
    // An empty "dialog" gives no texture, so its size counts as 0 and the centre as (0,0).
    std::shared_ptr<TTexture> texture = dialog.length() ? TTexture::Get(dialog, 0) : nullptr;
    m_dialogSprite->SetTexture(texture);
    TDrawSpec& dialogSpec = m_dialogSprite->mDrawSpec;
    dialogSpec.SetPosition(static_cast<float>(style.GetNumber(str("dialogx"), 0)),
                           static_cast<float>(style.GetNumber(str("dialogy"), 0)));
    unsigned int const width = texture ? texture->GetWidth() : 0;
    unsigned int const height = texture ? texture->GetHeight() : 0;
    // Half the image size, using integer halves, so a 301×200 image is centred at (150,100) and
    // dialogx, dialogy place its middle.
    dialogSpec.mCenter = TVec2(static_cast<float>(width / 2), static_cast<float>(height / 2));
    dialogSpec.mFlags |= kDrawUseCenter;

    TColor const colour = font->GetColor(3.0, TColor{0, 0, 0, 0});
    str const fontName = font->GetString(1.0, str());
    unsigned int const boxHeight = LuaBind::ToUnsigned(bounds->GetNumber("h", 0));
    unsigned int const boxWidth = LuaBind::ToUnsigned(bounds->GetNumber("w", 0));
    m_textSprite = TTextSprite::Create(boxWidth, boxHeight, 1, fontName.c_str(), lineHeight, colour, 1);
    m_textSprite->SetText(style.GetString(str("tutorialtext"), str()));
    m_textSprite->mDrawSpec.SetPosition(static_cast<float>(bounds->GetNumber("x", 0)),
                                        static_cast<float>(bounds->GetNumber("y", 0)));
    // As the dialog's child, the text's position is taken from the dialog, as the "bounds" keys
    // describe.
    m_dialogSprite->AddChild(m_textSprite);

    m_fadeTime = LuaBind::ToUnsigned(style.GetNumber(str("fadetime"), 0));
    // The overlay starts fully transparent.
    m_overlaySpec.mAlpha = 0.0f;

    // The largest line height, counting down from the font size, at which
    // the text needs no scrolling. A line taller than the box never fits,
    // so the count starts at the box's height at most.
    TDrawSpec const plain;
    // A text that overflows with a line taller than the box jumps straight to the box height: size
    // 40 in a 30-pixel box starts the countdown at 30.
    if (m_textSprite->GetMaxScroll(plain) != 0 && lineHeight > boxHeight && boxHeight >= kMinLineHeight) {
        lineHeight = boxHeight;
        m_textSprite->SetLineHeight(lineHeight);
    }
    // Then steps down one pixel at a time, laying the text out again each time, until nothing
    // scrolls or kMinLineHeight is reached; at 1 it stops even if the text still overflows.
    while (lineHeight > kMinLineHeight && m_textSprite->GetMaxScroll(plain) != 0) {
        --lineHeight;
        m_textSprite->SetLineHeight(lineHeight);
    }
    m_textSprite->SetFlags(5);

    // Stays hidden until Show.
    SetFlags(GetFlags() & ~kVisible);
}

void MinigameTutorial::Draw()
{
    TRenderer* renderer = TRenderer::PeekInstance();
    // A 2D pass is opened only when there is a renderer that is not already inside one, and only a
    // pass opened here is closed, so a caller's pass is left alone.
    bool const opened = renderer && !renderer->In2d() && renderer->Begin2d();
    // Drawing with m_overlaySpec applies the fade alpha to the dialog and to its child text.
    m_dialogSprite->Draw(m_overlaySpec, -1);
    if (opened)
        renderer->End2d();
}

bool MinigameTutorial::OnTaskAnimate()
{
    // The buttons follow the overlay's alpha on every frame; their enabled flag changes only with
    // the fade state.
    m_buttonHandler.m_buttonAlpha = m_overlaySpec.mAlpha;
    ForEachChild(&m_buttonHandler, false);
    return false;
}

void MinigameTutorial::Show(Callback* onHidden)
{
    // Restarts the fade-in from any state and replaces any continuation that has not yet been
    // called.
    m_tutorialState = kTutorialFadingIn;
    m_onHidden = onHidden;
    nbRunSet(m_overlayTransform, {new TM_Alpha(m_fadeTime, 1.0f, 0.0f, 0, TM_Instruction::ms_introOutro, true)},
             &MinigameTutorial::CallbackFadeInComplete, this);
    SetFlags(GetFlags() | kVisible);
    // Binds again on every Show, so the global always refers to this overlay; without a window
    // script nothing is bound and the script cannot hide it.
    m_bindings.RemoveAll();
    if (TScript* gui = nbWindowScript())
        m_bindings.Register(gui->GetState(), "HideMinigameTutorial", this, &MinigameTutorial::HideMinigameTutorial);
}

void MinigameTutorial::HideMinigameTutorial(str button)
{
    // Ignored while hidden or fading, so a second click neither restarts the fade-out nor
    // overwrites m_closedBy.
    if (m_tutorialState != kTutorialShown)
        return;
    // Buttons stop responding as soon as the fade-out starts, before they fade.
    m_buttonHandler.m_buttonsEnabled = false;
    m_closedBy = button;
    m_tutorialState = kTutorialFadingOut;
    nbRunSet(m_overlayTransform, {new TM_Alpha(m_fadeTime, 0.0f, 1.0f, 0, TM_Instruction::ms_introOutro, true)},
             &MinigameTutorial::CallbackFadeOutComplete, this);
}

void MinigameTutorial::CallbackFadeInComplete(void* context, TM_Transform*)
{
    auto* self = static_cast<MinigameTutorial*>(context);
    // Only from here on does HideMinigameTutorial accept a close.
    self->m_tutorialState = kTutorialShown;
    self->m_buttonHandler.m_buttonsEnabled = true;
}

void MinigameTutorial::CallbackFadeOutComplete(void* context, TM_Transform* transform)
{
    auto* self = static_cast<MinigameTutorial*>(context);
    // The continuation runs while the overlay still counts as fading out.
    if (Callback* onHidden = self->m_onHidden) {
        // Cleared before the call, so a continuation that calls Show with a new callback keeps it,
        // and the old callback runs only once.
        self->m_onHidden = nullptr;
        onHidden->Call(transform);
    }
    // Unless the continuation showed it again.
    if (self->m_tutorialState != kTutorialFadingOut)
        return;
    // Hidden, with the buttons disabled, until the next Show.
    self->m_tutorialState = kTutorialHidden;
    self->SetFlags(self->GetFlags() & ~kVisible);
    self->m_buttonHandler.m_buttonsEnabled = false;
}

// --- Description keys ---

namespace {

using K = TKeyKind;

// Describes the keys that PostChildrenInit reads.
nbDescriptionSchemaRegistrar const s_keys({
    "MinigameTutorial", "Window", "A minigame's help or skip-tutorial overlay, closed by HideMinigameTutorial.",
    {{"bounds", K::Table, true, "the text box on the dialog image", "MinigameTutorial.bounds"},
     {"font", K::Table, true, "{font file, size (the line height, pixels), {r, g, b, a} 0 to 1}"},
     {"dialog", K::String, false, "image file of the dialog"},
     {"dialogx", K::Number, false, "x of the dialog image's middle, pixels"},
     {"dialogy", K::Number, false, "y of the dialog image's middle, pixels"},
     {"tutorialtext", K::String, false, "the text, fitted into the box"},
     {"fadetime", K::Number, false, "fade in and fade out, ms"}}});

nbDescriptionSchemaRegistrar const s_boundsKeys({
    "MinigameTutorial.bounds", nullptr, "The overlay's text box.",
    {{"x", K::Number, false, "x of the text box's middle from the dialog image's middle, pixels"},
     {"y", K::Number, false, "y of the text box's middle from the dialog image's middle, pixels"},
     {"w", K::Number, false, "width, pixels"},
     {"h", K::Number, false, "height, pixels"}}});

}  // namespace
