/* What a game built on SDL2 sees of the virtual gamepad: finds the joystick on the event device
 * given, says whether SDL takes it as a game controller and under which name and mapping, then
 * reads the controller's left stick until it is pushed forward past the deadzone or the deadline
 * passes.
 *   sdl_pad_probe /dev/input/eventN SECONDS
 * Exit code 0 when the stick moved forward, 1 otherwise. */
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kForwardPastDeadzone = -8000 };

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: sdl_pad_probe /dev/input/eventN SECONDS\n");
    return 2;
  }
  const char* node = argv[1];
  const Uint64 deadline = SDL_GetTicks64() + (Uint64)(atof(argv[2]) * 1000.0);
  if (SDL_Init(SDL_INIT_GAMECONTROLLER) != 0) {
    printf("sdl: cannot start: %s\n", SDL_GetError());
    return 1;
  }
  SDL_version linked;
  SDL_GetVersion(&linked);
  printf("sdl: version %d.%d.%d\n", linked.major, linked.minor, linked.patch);
  SDL_GameController* controller = NULL;
  Sint16 forward = 0;
  while (SDL_GetTicks64() < deadline) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    if (controller == NULL) {
      for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        const char* path = SDL_JoystickPathForIndex(i);
        if (path == NULL || strcmp(path, node) != 0) {
          continue;
        }
        char guid[64];
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(i), guid, sizeof guid);
        printf("sdl: joystick %d on %s: name \"%s\", guid %s, vendor %04x product %04x\n", i, path,
               SDL_JoystickNameForIndex(i), guid, SDL_JoystickGetDeviceVendor(i),
               SDL_JoystickGetDeviceProduct(i));
        if (!SDL_IsGameController(i)) {
          printf("sdl: not a game controller\n");
          SDL_Quit();
          return 1;
        }
        char* mapping = SDL_GameControllerMappingForDeviceIndex(i);
        printf("sdl: game controller \"%s\", type %d, mapping %s\n",
               SDL_GameControllerNameForIndex(i), (int)SDL_GameControllerTypeForIndex(i),
               mapping != NULL ? mapping : "(none)");
        SDL_free(mapping);
        controller = SDL_GameControllerOpen(i);
        if (controller == NULL) {
          printf("sdl: cannot open it: %s\n", SDL_GetError());
          SDL_Quit();
          return 1;
        }
      }
    } else {
      forward = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY);
      if (forward < kForwardPastDeadzone) {
        printf("sdl: left stick Y %d, left X %d, right X %d\n", forward,
               SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX),
               SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTX));
        SDL_GameControllerClose(controller);
        SDL_Quit();
        return 0;
      }
    }
    SDL_Delay(10);
  }
  printf(controller == NULL ? "sdl: no joystick on %s\n" : "sdl: the left stick never moved "
                                                           "forward on %s\n",
         node);
  SDL_Quit();
  return 1;
}
