// CharacterDialogController: every character dialogue of a play screen by
// name, and the conversations played with them. It shows a named dialogue,
// darkens the screen behind it with a scrim, chains each line to the next
// until the conversation ends, then hides everything, plays a closing sound
// and reports back. One character at most stands on each side: a line for
// an occupied side takes that character's place, and the character of the
// following line may slide in on the free side while the first speaks.
#pragma once

#include <map>
#include <memory>

#include "framework/core/callback.h"
#include "framework/dialogue/characterdialog.h"
#include "framework/motion/transform.h"
#include "nblib/base/rect.h"
#include "nblib/base/str.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/vertex.h"

class TLuaTable;
class TTexture;

class CharacterDialogController {
public:
    CharacterDialogController(TLuaTable* dialogues, TLuaTable* shared);
    ~CharacterDialogController();
    CharacterDialogController(CharacterDialogController const&) = delete;
    CharacterDialogController& operator=(CharacterDialogController const&) = delete;

    // Adds every entry of dialogues under its key; a name already known is
    // replaced, and no dialogue is left handing over to the one replaced.
    void AddDialogs(TLuaTable* dialogues, TLuaTable* shared);
    // Starts or continues a conversation at the named dialogue; next names
    // a dialogue to play after the chain. An unknown name is fatal.
    void ShowDialog(str const& name, Callback* completion, str const& next, Callback* final);
    // The end of a line.
    void DialogCheck(TM_Transform* transform);
    void HideDialogs();
    // Cuts the voice that is playing short.
    void StopDialogs();
    void OnMouseDown(TPoint const& point);
    // Calls the completion callback once the current dialogue has slid out.
    void Update();
    // The scrim.
    void Draw(TDrawSpec const& parent);
    // The dialogues.
    void PostDraw(TDrawSpec const& parent);
    void Pause();
    void Resume();

    static void CallbackDialogCheck(void* controller, TM_Transform* transform);

    // Null when none.
    CharacterDialog* Find(str const& name) const;
    CharacterDialog* GetCurrent() const { return m_current.get(); }
    str const& GetPendingFollowUp() const { return m_pendingFollowUp; }
    float GetScrimAlpha() const { return m_scrimPlacement.mAlpha; }
    bool IsScrimEnabled() const { return m_scrimEnabled; }

    std::map<str, std::shared_ptr<CharacterDialog>> m_dialogues;

private:
    void FadeScrim(float to);
    void Play(unsigned int sound) const;

    std::shared_ptr<CharacterDialog> m_current;
    Callback* m_completion = nullptr;
    Callback* m_final = nullptr;
    Callback m_check;
    unsigned int m_enterSound = 0;
    unsigned int m_exitSound = 0;
    str m_pendingFollowUp;
    bool m_scrimEnabled = false;
    std::shared_ptr<TTexture> m_scrimTexture;
    TDrawSpec m_scrimPlacement;
    TM_Transform2D m_scrimTransform{m_scrimPlacement};
    float m_scrimMaxAlpha = 0;
    unsigned int m_scrimFadeTime = 0;
    TTransformedLitVert m_scrimVertices[4] = {};
    unsigned short m_scrimIndices[6] = {0, 1, 2, 0, 2, 3};
};
