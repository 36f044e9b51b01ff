#pragma once

// What the About box says about where the program comes from. The credit names the
// holder of LICENSE's copyright, whom the Windows version record (CompanyName) and the
// .msi (Manufacturer) name too, so change them together.
namespace tarnwick::about {

inline constexpr char kCreditText[] = "By the Tarnwick developers";
inline constexpr char kHomePageText[] = "tarnwick.example.org";
inline constexpr char kHomePageAddress[] = "https://tarnwick.example.org/";

} // namespace tarnwick::about
