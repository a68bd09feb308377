#include "Blobs.hpp"
