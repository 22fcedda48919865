// The terminal presenter.
#include "platform/host/presenter.h"

std::unique_ptr<Presenter> make_terminal_presenter() { return nullptr; }
