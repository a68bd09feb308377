#include "Common.hpp"
