#pragma once
// Whether this build runs under AddressSanitizer, whose runtime reserves terabytes of shadow
// memory and works inside every process of the program, the engine host included.

namespace tarnwick {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizerBuild = true;
#else
inline constexpr bool kAddressSanitizerBuild = false;
#endif
#else
inline constexpr bool kAddressSanitizerBuild = false;
#endif

}  // namespace tarnwick
