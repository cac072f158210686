#include "app/AppScreens.h"

#include "app/AppServices.h"

MainSceneParts makeMainSceneParts(AppServices& services)
{
    (void)services;
    MainSceneParts parts;
    return parts;
}
