#pragma once

// Whether shape edges are smoothed over the pixels they cross, or each pixel is in or out by its centre.
enum class Antialiasing { off, on };
