// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KLANGFELD_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KLANGFELD_ADDRESS_SANITIZER 1
#endif
#endif

// AddressSanitizer holds freed memory in quarantine, so the resident memory
// of a sanitized build says nothing about what the program keeps.
#ifdef KLANGFELD_ADDRESS_SANITIZER
inline constexpr bool residentMemoryTellsWhatIsKept = false;
#else
inline constexpr bool residentMemoryTellsWhatIsKept = true;
#endif
