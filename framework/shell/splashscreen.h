// SplashScreen: the start-up logo screen. It shows an optional branding
// picture (the first "screenbranding*" resource), then the developer's logo
// assembled pixel by pixel from a swirl of flying particles, holds it while
// a second picture fades in behind it, and fades to black. Meanwhile it
// registers the game's volume groups and preloads the listed assets one per
// tick; when both are done it hands over to the main menu script. A click or
// a key shortens the sequence.
#pragma once

#include <memory>
#include <vector>

#include "framework/motion/transform.h"
#include "framework/screens/gamewindow.h"
#include "nblib/base/colour.h"
#include "nblib/base/random.h"
#include "nblib/base/str.h"
#include "nblib/render/drawspec.h"

class TRenderer;
class TSprite;
class TText;
class TTexture;

TWindow* SplashScreenDynamicCreate();

class SplashScreen : public GameWindow {
public:
    // The states in the order the sequence usually takes: 0, 1, 3, 2, 4, 5.
    enum SplashState {
        kPublisher = 0,
        kPublisherOutro = 1,
        kLogoIntro = 2,
        kLogoIntroStarting = 3,
        kLogoHold = 4,
        kOutro = 5,
    };

    // One non-transparent pixel of the logo and the path it flies.
    struct LogoPixel {
        TColor32 colour;
        float threshold;  // fraction of the intro at which it starts, [0, 7/12)
        float xOffset;    // column minus half the width
        float phase;      // (threshold + 6) * pi, the whole swirl angle
        float yOffset;    // row minus half the height
    };

    // The call that hands over to the main menu.
    static constexpr char const* ms_handOver = "SwapToModal( 'scripts/mainmenu.lua' );";

    SplashScreen();
    ~SplashScreen() override;

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "SplashScreen"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || GameWindow::IsKindOf(id); }

    void PostChildrenInit(TWindowStyle& style) override;
    void Draw() override;
    void PostDraw() override;
    bool OnTaskAnimate() override;
    bool OnMouseDown(TPoint const& point) override;
    bool OnKeyDown(char key, unsigned int modifiers) override;

    // --- Read by tests ---
    int GetSplashState() const { return m_splashState; }
    bool AssetsPending() const { return m_assetsPending; }
    unsigned int GetElapsed() const { return m_elapsed; }
    std::vector<LogoPixel> const& GetRecords() const { return m_records; }
    std::vector<str> const& GetGraphicsList() const { return m_graphics; }
    std::vector<str> const& GetAudioList() const { return m_audio; }
    unsigned int GetLogoSound() const { return m_logoSound; }
    std::shared_ptr<TSprite> const& GetBrandingSprite() const { return m_branding; }
    std::shared_ptr<TTexture> const& GetRevealTexture() const { return m_revealTexture; }
    float GetBlackAlpha() const { return m_blackSpec.mAlpha; }
    bool HasHandedOver() const { return m_handedOver; }

private:
    void StartPublisherOutro();
    void StartQuillfenIntro();
    void UpdateQuillfenIntro();
    void StartQuillfenDuration();
    void UpdateQuillfenDuration();
    void StartQuillfenOutro();

    // Adds the flat (id, level) pairs of the list as groups under parent.
    static void AddGroups(TLuaTable& list, int parent);
    // Fades every reveal pixel's alpha by 4 units; false when the texture
    // cannot be locked (reported). On true the texture stays locked.
    bool LockAndFadeTrail(TColor32** pixels, unsigned int* pitch);

    TRenderer* m_renderer = nullptr;
    int m_splashState = kPublisher;
    bool m_assetsPending = true;
    std::shared_ptr<TSprite> m_branding;
    std::shared_ptr<TSprite> m_logoSource;
    std::shared_ptr<TSprite> m_secondImage;
    TDrawSpec m_blackSpec;
    TM_Transform2D m_brandingTransform;
    TM_Transform2D m_secondImageTransform;
    TM_Transform2D m_blackTransform;
    TDrawSpec m_copyrightSpec;
    TM_Transform2D m_copyrightTransform;
    TText* m_copyright = nullptr;
    std::vector<str> m_graphics;
    std::vector<str> m_audio;
    unsigned int m_logoSound = 0;
    unsigned int m_elapsed = 0;
    unsigned int m_publisherDuration = 0;
    unsigned int m_publisherOutro = 0;
    unsigned int m_logoIntro = 0;
    unsigned int m_logoHold = 0;
    unsigned int m_logoOutro = 0;
    std::vector<LogoPixel> m_records;
    std::shared_ptr<TSprite> m_reveal;
    std::shared_ptr<TTexture> m_revealTexture;
    std::unique_ptr<TM_Transform2D> m_revealTransform;
    TRandom m_random;
    // The hand-over runs once: the old screen lives on until the swap's
    // deferred deletion.
    bool m_handedOver = false;
};
