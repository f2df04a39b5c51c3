/*
 * Starts the engine: it builds the platform data and the facade, and it stops with code 1 when no
 * display can be reached, unless an event source was given. It then stores any cheat code in the
 * config, creates the window and sound, runs the game's main function once and deletes the
 * platform. Any exception that reaches the top is caught and turned into exit code 1.
 */
#include "nblib/platform/entry.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "nblib/base/config.h"
#include "nblib/platform/platform.h"
#include "nblib/platform/seams.h"

namespace {

constexpr char const* kCheatSwitch = "--cheat";
constexpr size_t kCheatCodeOffset = 8; // "--cheat" and one separator

} // namespace

str nbJoinArguments(int argc, char** argv) {
    str line;
    for (int i = 1; i < argc; ++i) {
        line += str(argv[i]);
        line += ' ';
    }
    return line;
}

bool nbCheatCodeOf(char const* argument, str* code) {
    // The switch may sit anywhere in the argument: "--cheat=abc" and "x--cheat=abc" both give
    // "abc", while "--cheat=" and "--cheat" give an empty code.
    char const* match = strstr(argument, kCheatSwitch);
    if (!match) return false;
    size_t rest = strlen(match);
    *code = rest > kCheatCodeOffset ? str(match + kCheatCodeOffset) : str();
    return true;
}

int NimbrelExec(int argc, char** argv, TMainFunction main, bool flag) {
    return NimbrelExecWith(argc, argv, main, flag, nullptr);
}

int NimbrelExecWith(int argc, char** argv, TMainFunction main, bool flag,
                    std::unique_ptr<TEventSource> source) {
    try {
        // When the caller supplies an event source, the display check below is skipped.
        bool fake = source != nullptr;
        TPlatformData* data = new TPlatformData(argc, argv, flag, std::move(source));
        data->mCommandLine = nbJoinArguments(argc, argv);
        if (!fake && !data->VideoReady()) {
            fprintf(stderr, "This program needs a display: no windowing system could be reached. "
                            "Run it from a desktop session (DISPLAY or WAYLAND_DISPLAY set).\n");
            delete data;
            return 1;
        }
        TPlatform* platform;
        try {
            platform = new TPlatform(data);
        } catch (...) {
            delete data;
            throw;
        }
        TEngineSeams& seams = TEngineSeams::Get();
        seams.CreateRenderer();
        data->mMainFunction = main;

        // "--cheat" applies after the facade has set the computer id.
        for (int i = 1; i < argc; ++i) {
            str code;
            if (nbCheatCodeOf(argv[i], &code)) TConfig::SetConfig(str(TConfig::kCheatCode), code);
        }

        seams.RebuildDisplay();
        // Any non-empty kQuendarUnicode value turns the first flag on. A kUTF8Mode value whose
        // to_int is nonzero turns the second on.
        gbQuendarUnicode = TConfig::GetConfig(str(TConfig::kQuendarUnicode), str()).length() > 0;
        gbNBUnicode = TConfig::GetConfig(str(TConfig::kUTF8Mode), str()).to_int() != 0;

        platform->CreateApplicationWindow();
        platform->InitSound();

        // A null main function is skipped, and the platform is torn down at once.
        if (data->mMainFunction) data->mMainFunction(platform, data->mCommandLine.c_str());

        delete platform;
    } catch (...) {
        fprintf(stderr, "Unhandled exception\n");
        return 1;
    }
    return 0;
}
