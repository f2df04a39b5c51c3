/*
 * Hands out one shared DialogAudio, built on the first Current call.
 */
#include "framework/dialogaudio.h"

DialogAudio& DialogAudio::Current()
{
    static DialogAudio audio;
    return audio;
}
