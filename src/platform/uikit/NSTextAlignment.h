#pragma once

enum class NSTextAlignment { natural, left, center, right, justified };
