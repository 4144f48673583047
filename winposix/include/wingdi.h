#pragma once
#include "winposix/requirewindows.h"
