/*
 * Keeps the latest tick time and the step between ticks; ResetTime takes the window manager's
 * clock, or the platform timer when no window manager exists.
 */
#include "framework/motion/deltatime.h"

#include "framework/core/windowmanager.h"
#include "nblib/base/clock.h"

void DeltaTime::UpdateTime(unsigned int time)
{
    if (m_firstUpdate) {
        m_firstUpdate = false;
    } else {
        m_delta = time - m_now;
    }
    m_now = time;
}

void DeltaTime::ResetTime()
{
    m_firstUpdate = true;
    m_delta = 0;
    WindowManager* tick = WindowManager::m_instance;
    m_now = tick ? tick->GetTime() : nbPlatformTimer();
}

unsigned int DeltaTime::Now()
{
    return m_instance ? m_instance->m_now : nbPlatformTimer();
}
