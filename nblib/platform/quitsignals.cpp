#include "nblib/platform/quitsignals.h"

#include "nblib/script/scriptstop.h"

#include <atomic>
#include <csignal>

namespace {

void OnQuitSignal(int sig);

int const kQuitSignals[] = {SIGTERM, SIGINT};
struct sigaction gPrevious[2];
bool gInstalled = false;
std::atomic<int> gReceived{0};

void TakeOver(int sig)
{
    struct sigaction ours = {};
    ours.sa_handler = OnQuitSignal;
    // Both quit signals wait while either is handled: a second one coming
    // before the first is counted would otherwise be taken for the first,
    // and the process would end by the first one's signal.
    sigemptyset(&ours.sa_mask);
    for (int quit : kQuitSignals)
        sigaddset(&ours.sa_mask, quit);
    sigaction(sig, &ours, nullptr);
}

void OnQuitSignal(int sig)
{
    if (gReceived.fetch_add(1) > 0) {
        // The orderly quit was already asked for and did not come.
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        sigaction(sig, &fallback, nullptr);
        raise(sig);
        return;
    }
    // A script that never returns would keep the quit event from being read.
    nbAskRunningScriptToStop();
    for (int i = 0; i < 2; ++i) {
        if (kQuitSignals[i] != sig)
            continue;
        struct sigaction const& previous = gPrevious[i];
        if (previous.sa_handler == SIG_IGN)
            return;
        if (previous.sa_handler == SIG_DFL) {
            sigaction(sig, &previous, nullptr);
            raise(sig);
        } else if (previous.sa_flags & SA_SIGINFO) {
            siginfo_t info = {};
            info.si_signo = sig;
            previous.sa_sigaction(sig, &info, nullptr);
        } else {
            previous.sa_handler(sig);
        }
        // SDL's handler puts itself back in place; the next signal is ours.
        TakeOver(sig);
    }
}

}  // namespace

void nbInstallQuitSignals()
{
    if (gInstalled)
        return;
    gReceived = 0;
    for (int i = 0; i < 2; ++i) {
        sigaction(kQuitSignals[i], nullptr, &gPrevious[i]);
        TakeOver(kQuitSignals[i]);
    }
    gInstalled = true;
}

void nbRemoveQuitSignals()
{
    if (!gInstalled)
        return;
    for (int i = 0; i < 2; ++i)
        sigaction(kQuitSignals[i], &gPrevious[i], nullptr);
    gInstalled = false;
}
