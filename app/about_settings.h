#pragma once

// What the About box says about where the program comes from. The host of the home page
// is also the CompanyName of the Windows version record (tarnwick.rc.in), so change both
// together.
namespace tarnwick::about {

inline constexpr char kCreditText[] = "By the Tarnwick developers";
inline constexpr char kHomePageText[] = "tarnwick.example.org";
inline constexpr char kHomePageAddress[] = "https://tarnwick.example.org/";

} // namespace tarnwick::about
