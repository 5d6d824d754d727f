// The code-page conversion calls of the Windows API, for the two code pages the
// program uses: UTF-8 and the ANSI code page, which is always 932 (Shift_JIS as
// Windows defines it). UTF-16 text is held in char16_t.
#pragma once

constexpr unsigned CP_ACP = 0, CP_THREAD_ACP = 3, CP_UTF8 = 65001;

// Converts `srcLen` bytes of `src` (-1: up to and including its terminating zero) in
// `codePage` (CP_UTF8, CP_ACP, CP_THREAD_ACP or 932) into UTF-16 at `dst`. Flags must
// be 0. Returns the number of UTF-16 units written, or with dstLen 0 the number needed;
// returns 0 on any error (bad arguments, an unknown code page, dst too small).
// UTF-8: an ill-formed sequence becomes U+FFFD once per maximal subpart.
// 932: a byte sequence with no mapping becomes U+30FB.
int MultiByteToWideChar(unsigned codePage, unsigned long flags, const char* src, int srcLen,
                        char16_t* dst, int dstLen);

// Converts `srcLen` UTF-16 units of `src` (-1: up to and including its terminating
// zero) into `codePage` at `dst`, with the same length conventions. Flags must be 0.
// 932: characters the code page cannot hold take their best-fit form where there is
// one, otherwise the default character: `defaultChar` if given (one character of the
// code page), else "?", once per code point; `*usedDefaultChar`, if given, tells
// whether it was used. UTF-8: an unpaired surrogate becomes U+FFFD; defaultChar and
// usedDefaultChar must then be null.
int WideCharToMultiByte(unsigned codePage, unsigned long flags, const char16_t* src, int srcLen,
                        char* dst, int dstLen, const char* defaultChar, int* usedDefaultChar);
