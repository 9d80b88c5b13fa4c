#pragma once

// How the open ends of a stroked line are finished.
enum class CGLineCap {
    butt,   // flat, exactly at the end point
    round,  // a half disc of the line's width around the end point
    square, // flat, half the line's width beyond the end point
};
