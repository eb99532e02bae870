#pragma once

// This program's build number: minutes from 2026-01-01 00:00 UTC to the build.
// Registry builds and content versions are counted in the same unit.
inline constexpr int zuliBuild = 491549;
