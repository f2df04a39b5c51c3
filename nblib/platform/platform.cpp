/*
 * Builds, serves and tears down the platform facade. The constructor publishes the singleton.
 * Construct then sets config defaults, applies the settings file, hands the folders to TFile,
 * loads the string tables and starts game state. Most methods forward to the owned TPlatformData
 * or to the engine seams. The destructor frees the engine objects, nulling each pointer so the
 * data's own destructor does not free it again. It then clears the singleton, deletes the data,
 * and last posts metrics and clears config and files.
 */
#include "nblib/platform/platform.h"

#include <cstdint>

#include "nblib/assets/assetmanager.h"
#include "nblib/base/debug.h"
#include "nblib/files/file.h"
#include "nblib/files/settings.h"
#include "nblib/files/stringtable.h"
#include "nblib/platform/cursorimage.h"
#include "nblib/platform/platformdata.h"
#include "nblib/platform/seams.h"
#include "nblib/store/cheat.h"
#include "nblib/store/machineid.h"

TPlatform* TPlatform::mPlatform = nullptr;

TPlatform::TPlatform(TPlatformData* data) {
    // Set before Construct, so GetInstance already returns this facade while start-up runs.
    mPlatform = this;
    try {
        Construct(data);
    } catch (...) {
        // The entry frees a facade whose construction failed; nothing may
        // reach it afterwards.
        mPlatform = nullptr;
        throw;
    }
}

void TPlatform::Construct(TPlatformData* data) {
    TEngineSeams& seams = TEngineSeams::Get();
    nbInstallCheatMode();

    SetConfig(str(TConfig::kMemoryMax), str("100000000"));
    SetConfig(str(TConfig::kTextureMemoryMax), str("100000000"));
    // Matches --stringtest anywhere in the command line.
    if (data->mCommandLine.find(str("--stringtest")) != str::npos)
        SetConfig(str(TConfig::kStringTest), str("1"));
    // Copies the UTF-8 mode held before the settings file is read, or empty if it is unset.
    SetConfig(str(TConfig::kUTF8ModeInit), GetConfig(str(kUTF8Mode), str()));

    mData = data;
    if (mData->mWindowManager) seams.AttachWindowScript(mData->mWindowManager);

    SetConfig(str(kComputerId), nbGetComputerId());
    nbApplySettings(kSettingsFile, &nbConfigKeyRefusedFromSettings);

    // The data's first scan ran without the user and common folders; this rescan includes them.
    TFile::mUserDir = mData->mUserDir;
    TFile::mCommonDir = mData->mCommonDir;
    TFile::mDesktopDir = mData->mDesktopDir;
    if (IsEnabled(str(kVantor))) TFile::mVantor = true;
    TFile::ScanForResources();

    // The window manager's string table is enabled only when loading succeeded.
    if (nbLoadStringTables(*mData->mStringTable) && mData->mWindowManager)
        seams.EnableStringTable(mData->mWindowManager, true);

    str product = mData->GetProductName();
    mData->Init();
    WriteDbg("%s, version %s.", product.c_str(), mData->GetVersion().c_str());
    SetConfig(str(kGameName), product);
    SetConfig(str(kGameVersion), mData->GetVersion());

    seams.RegisterOggDataSource();
    // Runs last, so the Vantor and metrics flags are read after the settings file was applied.
    seams.StartGameState(IsEnabled(str(kVantor)), IsEnabled(str(kPostMetrics)));
}

TPlatform::~TPlatform() {
    TEngineSeams& seams = TEngineSeams::Get();
    seams.StopGameState();
    // Each object freed here is nulled in the data, whose destructor frees whatever is still set.
    if (mData->mWindowManager) {
        seams.DeleteWindowManager(mData->mWindowManager);
        mData->mWindowManager = nullptr;
    }
    mData->mTasks.DestroyAll();
    if (mData->mSoundManager) {
        seams.DeleteSoundManager(mData->mSoundManager);
        mData->mSoundManager = nullptr;
    }
    seams.DeleteVectorDraw();
    seams.ShutDownRenderer();
    // Cleared before the data goes, so GetInstance callers such as nbLocalisedText see null
    // instead of a freed facade.
    mPlatform = nullptr;
    delete mData->mStringTable;
    mData->mStringTable = nullptr;
    delete mData->mAssetManager;
    mData->mAssetManager = nullptr;
    // Also closes the window and GL context and, when video was started, shuts SDL down.
    delete mData;
    mData = nullptr;
    // Checked before the config store is cleared.
    if (IsEnabled(str(kPostMetrics))) seams.PostMetrics();
    TConfig::Clear();
    TFile::ShutDownFileSystem();
    // The texture-refresh listeners go with the member list, after this.
}

unsigned int TPlatform::Timer() {
    return mData->Timer();
}

void TPlatform::GetEvent(TEvent* event) {
    mData->GetEvent(event);
}

void TPlatform::Exit(int code) {
    mData->Exit(code);
}

void TPlatform::AdoptTask(TTask* task) {
    mData->mTasks.AdoptTask(task);
}

bool TPlatform::OrphanTask(TTask* task) {
    return mData->mTasks.OrphanTask(task);
}

TTaskList* TPlatform::GetTaskList() {
    return &mData->mTasks;
}

void TPlatform::AdoptTextureRefreshListener(TTask* task) {
    mTextureRefreshListeners.AdoptTask(task);
}

bool TPlatform::OrphanTextureRefreshListener(TTask* task) {
    return mTextureRefreshListeners.OrphanTask(task);
}

TWindowManager* TPlatform::GetWindowManager() {
    return mData->mWindowManager;
}

TAssetManager* TPlatform::GetAssetManager() {
    return mData->mAssetManager;
}

TStringTable* TPlatform::GetStringTable() {
    return mData->mStringTable;
}

str nbLocalisedText(str const& id) {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    // A missing platform or table gives the id back; otherwise the table is asked with five empty
    // extra arguments.
    return table ? table->GetString(id, str(), str(), str(), str(), str()) : id;
}

TSoundManager* TPlatform::GetSoundManager() {
    return mData->mSoundManager;
}

bool TPlatform::InitSound() {
    TEngineSeams& seams = TEngineSeams::Get();
    // The manager is made on the first call and kept; failing to make it or to initialise it
    // returns false.
    if (!mData->mSoundManager) mData->mSoundManager = seams.NewSoundManager();
    return mData->mSoundManager && seams.InitSound(mData->mSoundManager);
}

void TPlatform::CreateApplicationWindow() {
    mData->CreateApplicationWindow();
}

void TPlatform::SetDisplay(unsigned int width, unsigned int height, bool fullscreen) {
    // Only the first call creates the root screen, at that call's size; every call then sets the
    // display.
    if (!mScreenMade) {
        mScreenMade = true;
        if (mData->mWindowManager) TEngineSeams::Get().CreateScreen(mData->mWindowManager, width, height);
    }
    mData->SetDisplay(width, height, fullscreen);
}

void TPlatform::GetDisplay(unsigned int* width, unsigned int* height, bool* fullscreen) {
    mData->GetDisplay(width, height, fullscreen);
}

bool TPlatform::SetFullscreen(bool fullscreen) {
    return mData->SetFullscreen(fullscreen);
}

bool TPlatform::IsFullscreen() {
    return mData->IsFullscreen();
}

bool TPlatform::IsForeground() {
    return mData->IsForeground();
}

void TPlatform::SetCursor(std::shared_ptr<TTexture> image, TPoint hotSpot, bool hardware) {
    mData->SetCursor(image, hotSpot, hardware);
}

void TPlatform::ShowCursor(bool show) {
    mData->ShowCursor(show);
}

void TPlatform::ShowSystemCursor(bool show) {
    mData->ShowSystemCursor(show);
}

void TPlatform::WarpCursor(TPoint point) {
    mData->WarpCursor(point);
}

void TPlatform::SetPointerListener(TPointerListener* listener) {
    mData->SetPointerListener(listener);
}

TPlatform::ECursorMode TPlatform::GetCursorMode() const {
    return kCursorWindowCoordinates;
}

void TPlatform::SetWindowTitle(str title) {
    mData->SetWindowTitle(title.c_str());
}

void TPlatform::OpenBrowser(char const* url) {
    mData->OpenBrowser(url);
}

bool TPlatform::StringToClipboard(str text) {
    return mData->StringToClipboard(text);
}

str TPlatform::StringFromClipboard() {
    return mData->StringFromClipboard();
}

void TPlatform::GenerateGUID(long* words) {
    std::uint32_t w[4];
    // Each 32-bit word is widened to long; words needs room for four.
    nbGenerateGUID(w);
    for (int i = 0; i < 4; ++i)
        words[i] = static_cast<long>(w[i]);
}

void TPlatform::RegisterFiles() {
    // A resource of the same name wins over the built-in cursor image.
    if (!TFile::Exists(str(kSystemCursorName)))
        TFile::AddMemoryFile(str(kSystemCursorName), const_cast<unsigned char*>(kSystemCursorPng),
                             kSystemCursorPngSize);
}
