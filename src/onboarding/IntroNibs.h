#pragma once

// Registers the nibs "IntroVC" (the onboarding screen's layout, its outlets and actions wired to the owner)
// and "IntroCell" (one page). Call once at start-up.
void registerIntroNibs();
