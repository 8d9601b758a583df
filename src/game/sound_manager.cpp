/*
 * Keeps the four sounds as shared statics: staticInit drops them, initSounds loads them from fixed
 * paths, and each play call uses its own fixed volume.
 */
#include "game/sound_manager.hpp"

using vantrel::Sfx;

void SoundManager::staticInit() {
    back.reset();
    zik.reset();
    on.reset();
    fy.reset();
}

void SoundManager::initSounds() {
    back = std::make_shared<Sfx>("audio/back.wav");
    on = std::make_shared<Sfx>("audio/on.mp3");
    zik = std::make_shared<Sfx>("audio/music.wav");
    fy = std::make_shared<Sfx>("audio/fy.wav");
}

// Before initSounds there is nothing to play: a call then plays nothing.
void SoundManager::playFY() {
    if (fy) fy->play(0.8);
}

void SoundManager::playBack() {
    if (back) back->play(0.6);
}

void SoundManager::playOn() {
    if (on) on->play(0.7);
}

// Called every frame on universe 1; the get_playing check keeps the loop from restarting.
void SoundManager::music() {
    if (zik && !zik->get_playing()) zik->loop(0.3);
}
