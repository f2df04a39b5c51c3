/*
 * Keeps the dialogues of a screen in a map by name and plays conversations with them. ShowDialog
 * makes the named dialogue current. Depending on which sides are already occupied, it continues
 * that dialogue, swaps it in for the character on its side, or slides it in, perhaps with the next
 * line's character sliding in to wait on the free side. Each line is handed m_check, so its end
 * comes back to DialogCheck, which shows the follow-up or ends the conversation. Update calls the
 * completion callback once the current dialogue reports it has finished.
 */
#include "framework/dialogue/characterdialogcontroller.h"

#include <cmath>
#include <memory>

#include "framework/audio/dialogaudio.h"
#include "framework/motion/instruction.h"
#include "framework/core/logerror.h"
#include "framework/motion/transformmanager.h"
#include "framework/motion/transformsets.h"
#include "nblib/render/renderer.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"

namespace {

// The line the report of an unknown dialogue names: the log readers key on it.
constexpr int kLineUnknownDialog = 206;

}  // namespace

CharacterDialogController::CharacterDialogController(TLuaTable* dialogues, TLuaTable* shared)
{
    AddDialogs(dialogues, shared);
    // Every line started here is handed the address of this one callback, which sends the line's
    // end back to DialogCheck on this controller.
    m_check = Callback{this, &CallbackDialogCheck};
    // Without a shared table there is no scrim and no enter or exit sound; the sound ids stay 0.
    if (!shared)
        return;
    // The scrim exists only when the shared table has a "scrim" table; it starts at alpha 0, and
    // only FadeScrim raises it.
    if (std::unique_ptr<TLuaTable> scrim{shared->GetTable("scrim")}) {
        m_scrimEnabled = true;
        m_scrimPlacement.mAlpha = 0;
        m_scrimMaxAlpha = static_cast<float>(scrim->GetNumber("maxalpha", 0.0));
        m_scrimFadeTime = LuaBind::ToUnsigned(scrim->GetNumber("fadetime", 0.0));
        str const image = scrim->GetString("scrim", str());
        // Without an image the scrim is the four corners of the 800 x 600 screen, which
        // m_scrimIndices join into two triangles; their colour is set on each frame in Draw.
        if (image.length() == 0) {
            float const corners[4][2] = {{0, 0}, {800, 0}, {800, 600}, {0, 600}};
            for (int i = 0; i < 4; ++i) {
                TTransformedLitVert& v = m_scrimVertices[i];
                v.x = corners[i][0];
                v.y = corners[i][1];
                v.z = 0;
                v.rhw = 0.5f;
                v.color.mValue = 0;
                v.u = v.v = 0;
            }
        } else {
            // With an image the texture is placed at the origin, with its centre point at its
            // top-left corner.
            m_scrimTexture = TTexture::Get(image, 0);
            m_scrimPlacement.SetPosition(0, 0);
            m_scrimPlacement.mCenter = TVec2(0, 0);
            m_scrimPlacement.mFlags |= kDrawUseCenter;
        }
    }
    // Both sounds are registered with the dialogue audio here and released in the destructor.
    str const enter = shared->GetString("soundenter", str());
    if (enter.length() != 0)
        m_enterSound = DialogAudio::Current().Add(enter);
    str const exit = shared->GetString("soundexit", str());
    if (exit.length() != 0)
        m_exitSound = DialogAudio::Current().Add(exit);
}

CharacterDialogController::~CharacterDialogController()
{
    DialogAudio::Current().Release(m_enterSound);
    DialogAudio::Current().Release(m_exitSound);
}

void CharacterDialogController::AddDialogs(TLuaTable* dialogues, TLuaTable* shared)
{
    if (dialogues) {
        TLuaObjectWrapper* key = nullptr;
        while (TLuaTable* value = dialogues->GetNext(&key)) {
            // The entry table is freed once the dialogue has been built from it; the dialogue
            // keeps nothing of it.
            std::unique_ptr<TLuaTable> entry(value);
            str const name = key->AsString();
            auto dialogue = std::make_shared<CharacterDialog>(entry.get(), shared);
            auto found = m_dialogues.find(name);
            if (found != m_dialogues.end()) {
                // Nobody may hand over to the dialogue that goes.
                CharacterDialog* replaced = found->second.get();
                for (auto const& other : m_dialogues)
                    if (other.second->m_successor == replaced)
                        other.second->m_successor = nullptr;
                found->second = dialogue;
            } else {
                m_dialogues.emplace(name, dialogue);
            }
        }
        // The walk's end has freed the last key.
    }
    // Any conversation in progress loses its current dialogue, so Update reports no completion for
    // it.
    m_current.reset();
}

CharacterDialog* CharacterDialogController::Find(str const& name) const
{
    auto found = m_dialogues.find(name);
    return found == m_dialogues.end() ? nullptr : found->second.get();
}

void CharacterDialogController::ShowDialog(str const& name, Callback* completion, str const& next, Callback* final)
{
    // Finds who stands on each side now, before the new line moves anyone; if two are shown on one
    // side, the later one in name order counts.
    CharacterDialog* left = nullptr;
    CharacterDialog* right = nullptr;
    for (auto const& entry : m_dialogues) {
        CharacterDialog* d = entry.second.get();
        if (d->m_shown)
            (d->m_left ? left : right) = d;
    }
    // Stored before the lookup, so even an unknown name replaces the callbacks of an earlier
    // conversation.
    m_completion = completion;
    m_final = final;
    auto found = m_dialogues.find(name);
    if (found == m_dialogues.end()) {
        // An unknown name leaves no current dialogue and makes a fatal report; nothing is shown
        // and no callback is called.
        m_current.reset();
        LogError(name.c_str(), str(__FILE__), kLineUnknownDialog, true);
        return;
    }
    m_current = found->second;
    CharacterDialog* d = m_current.get();
    // A dialogue already shown, such as one waiting after ShowDialogWait, simply goes on with its
    // line.
    if (d->m_shown) {
        d->ContinueDialog(&m_check);
        return;
    }
    // A character already on the new line's side hands over its place. This path plays no enter
    // sound, fades no scrim and leaves the pending follow-up as it was.
    if (d->m_left && left) {
        left->SwapWithDialog(d, &m_check);
        return;
    }
    if (!d->m_left && right) {
        right->SwapWithDialog(d, &m_check);
        return;
    }
    // The line's own next wins over the caller's, but m_pendingFollowUp takes the caller's, which
    // DialogCheck uses only when a line has no own next. Example: no own next and next "C" make
    // both "C"; when this line ends, DialogCheck takes "C", clears the pending one and shows C.
    str const followUp = d->m_nextDialog.length() != 0 ? d->m_nextDialog : next;
    m_pendingFollowUp = next;
    d->ShowDialog(&m_check);
    Play(m_enterSound);
    if (followUp.length() != 0) {
        if (CharacterDialog* f = Find(followUp)) {
            // The follow-up slides in to wait only when its side is free, counting the new line.
            // Example: new line on the right with nobody shown; a left follow-up gives true, while
            // a right one gives false because the new line takes that side.
            bool const free = f->m_left ? (!left && !d->m_left) : (!right && d->m_left);
            if (free)
                f->ShowDialogWait();
        }
    }
    // The scrim is raised only on this slide-in path, not on a continue or a swap.
    if (m_scrimEnabled)
        FadeScrim(m_scrimMaxAlpha);
}

void CharacterDialogController::DialogCheck(TM_Transform*)
{
    str followUp;
    // The current line's own next comes first. Otherwise the caller's pending follow-up is taken
    // and consumed, which also covers a current dialogue already cleared by Update.
    if (m_current && m_current->m_nextDialog.length() != 0) {
        followUp = m_current->m_nextDialog;
    } else {
        followUp = m_pendingFollowUp;
        m_pendingFollowUp = str();
    }
    // With no follow-up the conversation ends: every dialogue is hidden, the scrim fades out, the
    // exit sound plays and the final callback is called once.
    if (followUp.length() == 0) {
        HideDialogs();
        Play(m_exitSound);
        // Forgotten before the call: the callback may start another
        // conversation with a callback of its own.
        Callback* final = m_final;
        m_final = nullptr;
        if (final)
            final->Call(nullptr);
        return;
    }
    // The same callbacks carry on to the next line; no new next is given.
    ShowDialog(followUp, m_completion, str(), m_final);
}

void CharacterDialogController::HideDialogs()
{
    for (auto const& entry : m_dialogues)
        entry.second->HideDialog();
    if (m_scrimEnabled)
        FadeScrim(0.0f);
}

void CharacterDialogController::StopDialogs()
{
    for (auto const& entry : m_dialogues)
        entry.second->StopDialog();
}

void CharacterDialogController::OnMouseDown(TPoint const&)
{
    StopDialogs();
}

void CharacterDialogController::Update()
{
    // Dialogues are updated only while a conversation has a current dialogue.
    if (!m_current)
        return;
    for (auto const& entry : m_dialogues)
        entry.second->Update();
    if (m_current->m_finished) {
        // Moved out before the call, so the completion callback can start another conversation and
        // set a new current dialogue; the local keeps the finished dialogue alive through the
        // call. The callback receives that dialogue's portrait transform.
        std::shared_ptr<CharacterDialog> current = std::move(m_current);
        m_current.reset();
        if (m_completion)
            m_completion->Call(current->GetPortraitTransform());
    }
}

void CharacterDialogController::Draw(TDrawSpec const& parent)
{
    float const alpha = m_scrimPlacement.mAlpha;
    // Nothing is drawn until the scrim is enabled and its alpha is above 0.
    if (!m_scrimEnabled || !(alpha > 0.0f))
        return;
    if (m_scrimTexture) {
        m_scrimTexture->DrawSprite(parent.Combine(m_scrimPlacement));
        return;
    }
    // The shade is the scrim alpha times 255 times the parent's alpha, cut to a whole number:
    // alpha 0.5 under a parent alpha of 1 gives 127.5, so 127, and a vertex colour of 127 << 24.
    double const shade = std::trunc(static_cast<double>(alpha) * 255.0 * parent.mAlpha);
    // Only the low eight bits count, as the value is packed.
    long long const whole = std::fabs(shade) < 9.0e18 ? static_cast<long long>(shade) : 0;
    unsigned int const a = static_cast<unsigned int>(whole & 255);
    TTransformedLitVert verts[4];
    // Copies of the corners are shifted by the x and y of the parent matrix's third row, so the
    // stored corners stay at screen coordinates; only the top byte of each colour is set.
    for (int i = 0; i < 4; ++i) {
        verts[i] = m_scrimVertices[i];
        verts[i].x += parent.mMatrix.m[2][0];
        verts[i].y += parent.mMatrix.m[2][1];
        verts[i].color.mValue = a << 24;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    renderer->End2d();
    renderer->Begin2d();
    renderer->SetTexture(nullptr);
    renderer->DrawIndexedVertices(TRenderer::kDrawTriangleList, TVertexSet(verts, 4), m_scrimIndices, 6);
}

void CharacterDialogController::PostDraw(TDrawSpec const& parent)
{
    for (auto const& entry : m_dialogues)
        entry.second->Draw(parent);
}

void CharacterDialogController::Pause()
{
    for (auto const& entry : m_dialogues)
        entry.second->Pause();
    // The scrim's fade is paused together with the dialogues.
    nbPauseTransform(true, &m_scrimTransform);
}

void CharacterDialogController::Resume()
{
    for (auto const& entry : m_dialogues)
        entry.second->Resume();
    nbPauseTransform(false, &m_scrimTransform);
}

void CharacterDialogController::CallbackDialogCheck(void* controller, TM_Transform* transform)
{
    static_cast<CharacterDialogController*>(controller)->DialogCheck(transform);
}

void CharacterDialogController::FadeScrim(float to)
{
    TransformManager* manager = TransformManager::m_instance;
    // Without a transform manager nothing fades, and the alpha stays where it is.
    if (!manager)
        return;
    auto* set = new TM_InstructionSet();
    // A single alpha instruction toward to over m_scrimFadeTime, added with no completion
    // callback.
    set->m_instructions.push_back(
        new TM_Alpha(m_scrimFadeTime, to, TM_Instruction::ms_useCurrent, 0, TM_Instruction::ms_introOutro, true));
    manager->Add(&m_scrimTransform, set, nullptr, nullptr);
}

void CharacterDialogController::Play(unsigned int sound) const
{
    // No completion callback is given to the audio.
    DialogAudio::Current().Play(sound, nullptr);
}
