#pragma once

#include "results/ResultsLog.h"
