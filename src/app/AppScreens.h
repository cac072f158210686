#pragma once

#include "app/MainSceneWindow.h"

class AppServices;

// The screens and start-up hooks the main scene hosts, made from the composition root's
// services. Each screen's issue plugs its factory in here: the welcome screen and the loading
// view with the onboarding state, the main window shell, the account service.
MainSceneParts makeMainSceneParts(AppServices& services);
