/*
 * Builds SDL keyboard and text events and queues them with SDL_PushEvent, or writes SDL's
 * key-state array directly, so tests go through SDL's own input path.
 */
#include "tests/support/SdlEvents.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace vorn::test
{

// Checks the header's plain constants against SDL's, so the header can leave out SDL.h and still
// cannot drift from it.
static_assert(SdlScancode::A == SDL_SCANCODE_A && SdlScancode::Q == SDL_SCANCODE_Q && SdlScancode::LeftCtrl == SDL_SCANCODE_LCTRL && SdlScancode::Semicolon == SDL_SCANCODE_SEMICOLON &&
                  SdlScancode::Return == SDL_SCANCODE_RETURN &&
                  SdlScancode::LeftBracket == SDL_SCANCODE_LEFTBRACKET && SdlScancode::Z == SDL_SCANCODE_Z &&
                  SdlScancode::Minus == SDL_SCANCODE_MINUS && SdlScancode::Escape == SDL_SCANCODE_ESCAPE &&
                  kSdlLeftCtrl == KMOD_LCTRL,
              "SDL's scancodes");

void PushSdlKey(int32_t scancode, bool down, uint16_t mod, int32_t symbol)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    event.key.keysym.mod = mod;
    event.key.keysym.sym = symbol;
    SDL_PushEvent(&event);
}

void HoldSdlKey(int32_t scancode, bool held)
{
    int count = 0;
    // SDL hands out its key-state array as read-only; writing through the cast changes what later
    // state queries see. A scancode outside the array's count is ignored.
    Uint8* const state = const_cast<Uint8*>(SDL_GetKeyboardState(&count));
    if (scancode >= 0 && scancode < count)
        state[scancode] = held ? 1 : 0;
}

void PushSdlText(const std::string& text)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // At most one byte less than the field is copied, so the zeroed last byte ends the string and
    // a longer text is cut.
    std::memcpy(event.text.text, text.data(), std::min(text.size(), sizeof(event.text.text) - 1));
    SDL_PushEvent(&event);
}

bool IsSdlTextInputActive()
{
    return SDL_IsTextInputActive() == SDL_TRUE;
}

} // namespace vorn::test
