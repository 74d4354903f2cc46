#pragma once

// Every action of the core, for code that builds animations.
#include "engine/core/Action.h"
#include "engine/core/ActionManager.h"
#include "engine/core/ActionsComposite.h"
#include "engine/core/ActionsEase.h"
#include "engine/core/ActionsInstant.h"
#include "engine/core/ActionsInterval.h"
