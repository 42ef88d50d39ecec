#pragma once

// The pace curve: 0 up to a creeping 0.25 steps per second, rising along a
// smoothstep (3x^2 - 2x^3, no kink at either end) to 1 at a brisk 2.5 steps
// per second and above. Monotonic and continuous in the cadence.
float paceMagnitude(double stepsPerSecond);

// The pace moved from `pace` toward `target` by at most what `seconds` allow (0 to full in half
// a second), so a step that changes the measured cadence never makes the speed jump.
float slewedPace(float pace, float target, double seconds);
