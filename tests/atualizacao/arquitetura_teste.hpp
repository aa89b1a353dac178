#pragma once
// The architecture tag this build must carry, taken from the compiler's own
// target macros rather than from the program's code, and the other build's.

namespace quenvar::teste {

#if defined(__x86_64__) || defined(_M_X64)
inline constexpr const char* kArquiteturaDoBuild = "x64";
inline constexpr const char* kOutraArquitetura = "x86";
#elif defined(__i386__) || defined(_M_IX86)
inline constexpr const char* kArquiteturaDoBuild = "x86";
inline constexpr const char* kOutraArquitetura = "x64";
#else
#error "the program is built for x86 and x86-64 only"
#endif

}  // namespace quenvar::teste
