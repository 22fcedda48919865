// The window presenter (SDL2).
#include "platform/host/presenter.h"

std::unique_ptr<Presenter> make_window_presenter(bool) { return nullptr; }
