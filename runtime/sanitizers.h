// TW_ADDRESS_SANITIZER: 1 when AddressSanitizer instruments this translation
// unit, 0 otherwise. GCC says so with __SANITIZE_ADDRESS__, clang through
// __has_feature; code that must behave differently under the sanitizer (one
// block per object so that overruns are seen, no replaced malloc) asks here,
// so that both compilers' sanitized builds take the same path.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define TW_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef TW_ADDRESS_SANITIZER
#define TW_ADDRESS_SANITIZER 0
#endif
