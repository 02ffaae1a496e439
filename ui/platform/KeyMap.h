#pragma once

// Mapping between X keysyms and the virtual-key codes of key messages.

#include <cstdint>

namespace BrimbleUI::ws {

// The virtual key of an unshifted keysym (the keysym of level 0 of the key); 0 when the key has
// none. Letters map to 'A'..'Z' whatever their case.
uint32_t VirtualKeyFromKeysym(unsigned long keysym);
// The keysym for a virtual key (for grabbing hot keys); 0 when there is none.
unsigned long KeysymFromVirtualKey(uint32_t virtualKey);

} // namespace BrimbleUI::ws
