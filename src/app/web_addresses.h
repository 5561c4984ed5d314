// The addresses the Help menu and the about box open.
#pragma once

inline constexpr char helpPageAddress[] = "https://kelvane.example.org/help";
inline constexpr char webPageAddress[] = "https://kelvane.example.org/";
inline constexpr char contactAddress[] = "mailto:team@kelvane.example.org";
