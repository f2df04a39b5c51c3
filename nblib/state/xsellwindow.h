// TXSellWindow: the cross-promotion window. A script lays out its children
// (description texts "descrip1".."descrip8", buttons "xsellbutton1".."8",
// "centertext1", "centertext2", "gamesite", "sitelogo", "nimbrellogo"), then
// calls "SetupXSell", which fills the texts from the content file, hides
// the slots without a game and centres the buttons and logos on their
// authored positions. Button commands call "LaunchGameLink" with a game
// number (0 for the publisher's site). Scripts create it as the window type
// "XSellWindow".
#pragma once

#include "nblib/base/str.h"
#include "nblib/script/luabind.h"
#include "nblib/window/window.h"

TWindow* TXSellWindowDynamicCreate();

class TXSellWindow : public TWindow {
public:
    static constexpr int kMaxGames = 7;
    // Slots a layout may hold; the last is never filled.
    static constexpr int kSlots = 8;

    TXSellWindow();
    ~TXSellWindow() override;

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "TXSellWindow"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

    // Reads "config" and "autoexpand" only (not even the name).
    void Init(TWindowStyle& style) override;

    void SetupXSell();
    // 0 opens the site link, 1 to 7 that game's link; anything else nothing.
    void LaunchGameLink(int n);

    // The address LaunchGameLink(n) would open; empty outside 0 to 7.
    str GetLink(int n) const;

    // The description text of a game: the description, then its link in
    // the link colour when there is link text. Description and link text
    // are escaped so that they show as written; a colour that is not six
    // hex digits becomes the default.
    static str DescriptionMarkup(int n, str const& description, str const& linkText, str const& colour);
    // True for the addresses the window hands to the browser: http or https
    // with something after the scheme.
    static bool IsOpenableLink(str const& link);

private:
    void CentreOnAuthoredPosition(TWindow* window);

    str mGameLinks[kMaxGames];
    str mSiteLink;
    str mConfig;
    bool mAutoExpand = false;
    TLuaBindings mBindings;
};
