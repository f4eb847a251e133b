#pragma once

#include "link/Frame.h"
