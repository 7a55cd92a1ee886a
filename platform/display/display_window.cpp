#include "platform/display/display_window.h"

#include <SDL.h>
#include <time.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/display/display_input.h"
#include "platform/display/key_words.h"
#include "platform/display/screen_view.h"
#include "platform/display/shared_library.h"
#include "platform/display/snapshot.h"
#include "platform/display/terminal_picture.h"
#include "platform/display/text_font.h"
#include "platform/display/text_picture.h"
#include "platform/display/text_teletype.h"

namespace platform {

namespace {

// ---- Keys -------------------------------------------------------------------------------------

// The characters of the main keys of a US keyboard, unshifted and shifted, by SDL scan code
// (SDL_SCANCODE_A = 4 up to SDL_SCANCODE_SLASH = 56).
struct MainKey {
  char plain;
  char shifted;
};
constexpr int kFirstMainScancode = SDL_SCANCODE_A;
constexpr MainKey kMainKeys[] = {
    {'a', 'A'}, {'b', 'B'}, {'c', 'C'}, {'d', 'D'}, {'e', 'E'}, {'f', 'F'}, {'g', 'G'},
    {'h', 'H'}, {'i', 'I'}, {'j', 'J'}, {'k', 'K'}, {'l', 'L'}, {'m', 'M'}, {'n', 'N'},
    {'o', 'O'}, {'p', 'P'}, {'q', 'Q'}, {'r', 'R'}, {'s', 'S'}, {'t', 'T'}, {'u', 'U'},
    {'v', 'V'}, {'w', 'W'}, {'x', 'X'}, {'y', 'Y'}, {'z', 'Z'},                  // 4-29
    {'1', '!'}, {'2', '@'}, {'3', '#'}, {'4', '$'}, {'5', '%'}, {'6', '^'}, {'7', '&'},
    {'8', '*'}, {'9', '('}, {'0', ')'},                                           // 30-39
    {'\r', '\r'}, {0x1B, 0x1B}, {'\b', '\b'}, {'\t', '\t'}, {' ', ' '},           // 40-44
    {'-', '_'}, {'=', '+'}, {'[', '{'}, {']', '}'}, {'\\', '|'}, {'\\', '|'},     // 45-50
    {';', ':'}, {'\'', '"'}, {'`', '~'}, {',', '<'}, {'.', '>'}, {'/', '?'},      // 51-56
};
constexpr int kMainKeyCount = static_cast<int>(sizeof kMainKeys / sizeof kMainKeys[0]);

KeyModifier ModifierOf(uint16_t mods) {
  if (mods & KMOD_ALT) return KeyModifier::kAlt;
  if (mods & KMOD_CTRL) return KeyModifier::kCtrl;
  if (mods & KMOD_SHIFT) return KeyModifier::kShift;
  return KeyModifier::kNone;
}

SpecialKey SpecialOf(int scancode) {
  switch (scancode) {
    case SDL_SCANCODE_UP: return SpecialKey::kUp;
    case SDL_SCANCODE_DOWN: return SpecialKey::kDown;
    case SDL_SCANCODE_LEFT: return SpecialKey::kLeft;
    case SDL_SCANCODE_RIGHT: return SpecialKey::kRight;
    case SDL_SCANCODE_HOME: return SpecialKey::kHome;
    case SDL_SCANCODE_END: return SpecialKey::kEnd;
    case SDL_SCANCODE_PAGEUP: return SpecialKey::kPgUp;
    case SDL_SCANCODE_PAGEDOWN: return SpecialKey::kPgDn;
    case SDL_SCANCODE_INSERT: return SpecialKey::kIns;
    case SDL_SCANCODE_DELETE: return SpecialKey::kDel;
    default: break;
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    return static_cast<SpecialKey>(static_cast<int>(SpecialKey::kF1) + scancode - SDL_SCANCODE_F1);
  }
  return SpecialKey::kNone;
}

// The keypad: its scan code, its character with Num Lock, and its key without.
struct KeypadKey {
  int scancode;
  uint8_t scan;
  char character;
  SpecialKey without_num_lock;
};
constexpr KeypadKey kKeypad[] = {
    {SDL_SCANCODE_KP_7, 0x47, '7', SpecialKey::kHome}, {SDL_SCANCODE_KP_8, 0x48, '8', SpecialKey::kUp},
    {SDL_SCANCODE_KP_9, 0x49, '9', SpecialKey::kPgUp}, {SDL_SCANCODE_KP_4, 0x4B, '4', SpecialKey::kLeft},
    {SDL_SCANCODE_KP_5, 0x4C, '5', SpecialKey::kNone}, {SDL_SCANCODE_KP_6, 0x4D, '6', SpecialKey::kRight},
    {SDL_SCANCODE_KP_1, 0x4F, '1', SpecialKey::kEnd},  {SDL_SCANCODE_KP_2, 0x50, '2', SpecialKey::kDown},
    {SDL_SCANCODE_KP_3, 0x51, '3', SpecialKey::kPgDn}, {SDL_SCANCODE_KP_0, 0x52, '0', SpecialKey::kIns},
    {SDL_SCANCODE_KP_PERIOD, 0x53, '.', SpecialKey::kDel},
};

uint16_t CtrlWord(char plain) {
  if (plain >= 'a' && plain <= 'z') return AsciiKeyWord(static_cast<uint8_t>(plain & 0x1F));
  switch (plain) {
    case '\r': return 0x1C0A;
    case '\b': return 0x0E7F;
    case '[': return 0x1A1B;
    case ']': return 0x1B1D;
    case '\\': return 0x2B1C;
    case '6': return 0x071E;
    case '-': return 0x0C1F;
    case '2': return 0x0300;
    case 0x1B: return 0x011B;
    case '\t': return 0x9400;
    case ' ': return 0x3920;
    default: return 0;
  }
}

}  // namespace

uint16_t WindowKeyWord(int scancode, uint16_t mods) {
  const KeyModifier modifier = ModifierOf(mods);
  if (scancode >= kFirstMainScancode && scancode < kFirstMainScancode + kMainKeyCount) {
    const MainKey& key = kMainKeys[scancode - kFirstMainScancode];
    if (modifier == KeyModifier::kAlt) {
      if (key.plain == 0x1B) return 0x0100;
      return AltKeyWord(static_cast<uint8_t>(key.plain));
    }
    if (modifier == KeyModifier::kCtrl) return CtrlWord(key.plain);
    bool shifted = modifier == KeyModifier::kShift;
    if ((mods & KMOD_CAPS) && key.plain >= 'a' && key.plain <= 'z') shifted = !shifted;
    if (shifted && key.plain == '\t') return 0x0F00;  // Shift+Tab
    return AsciiKeyWord(static_cast<uint8_t>(shifted ? key.shifted : key.plain));
  }
  if (const SpecialKey special = SpecialOf(scancode); special != SpecialKey::kNone) {
    return SpecialKeyWord(special, modifier);
  }
  for (const KeypadKey& key : kKeypad) {
    if (key.scancode != scancode) continue;
    if ((mods & KMOD_NUM) && modifier == KeyModifier::kNone) {
      return static_cast<uint16_t>(key.scan << 8 | static_cast<uint8_t>(key.character));
    }
    if (key.without_num_lock == SpecialKey::kNone) return modifier == KeyModifier::kNone ? 0x4C00 : 0;
    return SpecialKeyWord(key.without_num_lock, modifier);
  }
  switch (scancode) {
    case SDL_SCANCODE_KP_ENTER: return modifier == KeyModifier::kCtrl ? 0xE00A : 0xE00D;
    case SDL_SCANCODE_KP_DIVIDE: return 0xE02F;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x372A;
    case SDL_SCANCODE_KP_MINUS: return 0x4A2D;
    case SDL_SCANCODE_KP_PLUS: return 0x4E2B;
    default: return 0;
  }
}

namespace {

// ---- The library ------------------------------------------------------------------------------

// SDL2 is loaded when a window is opened, not linked: the libraries behind it (X, Wayland, the
// sound servers; about fifty) would otherwise be loaded and relocated at every start, with a
// window or without, and cost a headless run more processor time than all its work.
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

// The SDL functions the window uses, taken from the loaded library.
struct SdlFunctions {
  decltype(&SDL_SetHint) SetHint = nullptr;
  decltype(&SDL_SetHintWithPriority) SetHintWithPriority = nullptr;
  decltype(&SDL_getenv) Getenv = nullptr;
  decltype(&SDL_GetError) GetError = nullptr;
  decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
  decltype(&SDL_GetDisplayUsableBounds) GetDisplayUsableBounds = nullptr;
  decltype(&SDL_CreateWindow) CreateWindow = nullptr;
  decltype(&SDL_DestroyWindow) DestroyWindow = nullptr;
  decltype(&SDL_SetWindowTitle) SetWindowTitle = nullptr;
  decltype(&SDL_SetWindowFullscreen) SetWindowFullscreen = nullptr;
  decltype(&SDL_CreateRenderer) CreateRenderer = nullptr;
  decltype(&SDL_DestroyRenderer) DestroyRenderer = nullptr;
  decltype(&SDL_GetRendererOutputSize) GetRendererOutputSize = nullptr;
  decltype(&SDL_SetRenderDrawColor) SetRenderDrawColor = nullptr;
  decltype(&SDL_RenderClear) RenderClear = nullptr;
  decltype(&SDL_RenderFillRects) RenderFillRects = nullptr;
  decltype(&SDL_RenderCopy) RenderCopy = nullptr;
  decltype(&SDL_RenderPresent) RenderPresent = nullptr;
  decltype(&SDL_CreateTexture) CreateTexture = nullptr;
  decltype(&SDL_DestroyTexture) DestroyTexture = nullptr;
  decltype(&SDL_LockTexture) LockTexture = nullptr;
  decltype(&SDL_UnlockTexture) UnlockTexture = nullptr;
  decltype(&SDL_GetModState) GetModState = nullptr;
  decltype(&SDL_GetKeyboardState) GetKeyboardState = nullptr;
  decltype(&SDL_PollEvent) PollEvent = nullptr;
  decltype(&SDL_WaitEventTimeout) WaitEventTimeout = nullptr;
};

// Sets *function to the library's function of that name; false with *error set when it has none.
template <typename Function>
bool Take(void* library, const char* name, Function* function, std::string* error) {
  return TakeFunction(library, kSdlLibrary, name, function, error);
}

// Loads SDL2 and fills *sdl; false with *error set when the library or one of its functions is
// missing. The library stays loaded until the process ends (see ~WindowDisplay); loading it again
// only counts one more reference.
bool LoadSdl(SdlFunctions* sdl, std::string* error) {
  void* library = OpenSharedLibrary(kSdlLibrary, error);
  if (library == nullptr) return false;
  return Take(library, "SDL_SetHint", &sdl->SetHint, error) &&
         Take(library, "SDL_SetHintWithPriority", &sdl->SetHintWithPriority, error) &&
         Take(library, "SDL_getenv", &sdl->Getenv, error) &&
         Take(library, "SDL_GetError", &sdl->GetError, error) &&
         Take(library, "SDL_InitSubSystem", &sdl->InitSubSystem, error) &&
         Take(library, "SDL_GetDisplayUsableBounds", &sdl->GetDisplayUsableBounds, error) &&
         Take(library, "SDL_CreateWindow", &sdl->CreateWindow, error) &&
         Take(library, "SDL_DestroyWindow", &sdl->DestroyWindow, error) &&
         Take(library, "SDL_SetWindowTitle", &sdl->SetWindowTitle, error) &&
         Take(library, "SDL_SetWindowFullscreen", &sdl->SetWindowFullscreen, error) &&
         Take(library, "SDL_CreateRenderer", &sdl->CreateRenderer, error) &&
         Take(library, "SDL_DestroyRenderer", &sdl->DestroyRenderer, error) &&
         Take(library, "SDL_GetRendererOutputSize", &sdl->GetRendererOutputSize, error) &&
         Take(library, "SDL_SetRenderDrawColor", &sdl->SetRenderDrawColor, error) &&
         Take(library, "SDL_RenderClear", &sdl->RenderClear, error) &&
         Take(library, "SDL_RenderFillRects", &sdl->RenderFillRects, error) &&
         Take(library, "SDL_RenderCopy", &sdl->RenderCopy, error) &&
         Take(library, "SDL_RenderPresent", &sdl->RenderPresent, error) &&
         Take(library, "SDL_CreateTexture", &sdl->CreateTexture, error) &&
         Take(library, "SDL_DestroyTexture", &sdl->DestroyTexture, error) &&
         Take(library, "SDL_LockTexture", &sdl->LockTexture, error) &&
         Take(library, "SDL_UnlockTexture", &sdl->UnlockTexture, error) &&
         Take(library, "SDL_GetModState", &sdl->GetModState, error) &&
         Take(library, "SDL_GetKeyboardState", &sdl->GetKeyboardState, error) &&
         Take(library, "SDL_PollEvent", &sdl->PollEvent, error) &&
         Take(library, "SDL_WaitEventTimeout", &sdl->WaitEventTimeout, error);
}

// ---- The window -------------------------------------------------------------------------------

class WindowDisplay final : public Display {
 public:
  WindowDisplay(DisplayInput& input, bool fullscreen) : input_(input), fullscreen_(fullscreen) {}
  ~WindowDisplay() override;
  bool Open(std::string* error);

  void Refresh(const ScreenView& screen) override;
  void PumpEvents() override;
  // The window is the console for output too: text goes into the PC's text screen (and still to
  // the terminal the program was started from, so that what was written outlives the window: a
  // message just before the end, the usage screen).
  bool ShowsConsoleText() const override { return true; }
  void SleepUntil(int64_t deadline_ns) override;
  bool DeliversKeys() const override { return true; }

 private:
  void HandleEvent(const SDL_Event& event);
  ShiftStates CurrentShiftStates() const;
  void ShowPicture(int width, int height, const ScreenPicture* indexed);
  void Present();
  void StartFirstFrame();
  // True when the first frame is drawn (its thread joined); with wait set, waits for it.
  bool FirstFrameDone(bool wait);
  void ToggleFullscreen();
  void UpdateTitle(const char* name);

  DisplayInput& input_;
  bool fullscreen_ = false;

  SdlFunctions sdl_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0;
  int texture_height_ = 0;
  SDL_Rect desktop_{0, 0, 1024, 768};
  std::vector<uint8_t> rgb_;
  ScreenPicture capture_;
  std::string title_name_;

  // The first frame (SDL's window surface made, the window black) is drawn on a thread of its own
  // while the program starts and reads its first picture: only that thread touches SDL until it
  // is joined, and it touches nothing else.
  std::thread first_frame_;
  std::atomic<bool> first_frame_drawn_{false};
  // A text screen's refresh came while the first frame was being drawn: the next wait redraws.
  bool refresh_put_off_ = false;
};

WindowDisplay::~WindowDisplay() {
  FirstFrameDone(true);
  if (texture_ != nullptr) sdl_.DestroyTexture(texture_);
  if (renderer_ != nullptr) sdl_.DestroyRenderer(renderer_);
  if (window_ != nullptr) sdl_.DestroyWindow(window_);
  // SDL's video stays initialised until the process ends: quitting it unloads the X libraries it
  // loaded, and what they keep for the process's life would then show as leaks of unknown code.
}

bool WindowDisplay::Open(std::string* error) {
  if (!LoadSdl(&sdl_, error)) return false;
  // The program's own handlers give the terminal back on signals; SDL must not take them over.
  sdl_.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Nearest-pixel scaling, and the software renderer unless the user asks SDL for another; its
  // pixels go to the window through the X server's shared memory (or Wayland's), not through an
  // OpenGL texture: setting up software OpenGL took 100 ms before the first picture, and a
  // screen's worth of pixels a refresh needs no hardware.
  sdl_.SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  sdl_.SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
  sdl_.SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  // The session the variables name, and no other driver (never one that draws nowhere).
  const char* wayland = sdl_.Getenv("WAYLAND_DISPLAY");
  const char* x11 = sdl_.Getenv("DISPLAY");
  const bool has_wayland = wayland != nullptr && wayland[0] != '\0';
  const bool has_x11 = x11 != nullptr && x11[0] != '\0';
  sdl_.SetHintWithPriority(SDL_HINT_VIDEODRIVER,
                           has_wayland && has_x11 ? "wayland,x11" : has_wayland ? "wayland" : "x11",
                           SDL_HINT_DEFAULT);
  if (sdl_.InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = sdl_.GetError();
    return false;
  }
  SDL_Rect usable{};
  if (sdl_.GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    desktop_ = usable;
  }
  // A VGA screen of 640 x 480 at the largest whole scale that fits the desktop: the window keeps
  // that size across mode changes (each screen is scaled into it), so it never jumps.
  const int scale = WholeScaleToFit(kWindowWidth, kWindowHeight, desktop_.w, desktop_.h);
  uint32_t flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = sdl_.CreateWindow("TORV", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              kWindowWidth * scale, kWindowHeight * scale, flags);
  if (window_ == nullptr) {
    *error = sdl_.GetError();
    return false;
  }
  renderer_ = sdl_.CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) {
    *error = sdl_.GetError();
    return false;
  }
  StartFirstFrame();
  return true;
}

void WindowDisplay::StartFirstFrame() {
  // Making the window's surface and showing it the first time cost as much as decoding a
  // photograph (15-20 ms with X's shared memory), so the two overlap.
  first_frame_ = std::thread([this] {
    sdl_.SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    sdl_.RenderClear(renderer_);
    sdl_.RenderPresent(renderer_);
    first_frame_drawn_.store(true, std::memory_order_release);
  });
}

bool WindowDisplay::FirstFrameDone(bool wait) {
  if (!first_frame_.joinable()) return true;
  if (!wait && !first_frame_drawn_.load(std::memory_order_acquire)) return false;
  first_frame_.join();
  if (refresh_put_off_) {
    // A refresh put off was none: the next wait refreshes at once, even without a change, and
    // holds back no other (the PC paces refreshes by the last).
    refresh_put_off_ = false;
    refreshed_once = false;
  }
  return true;
}

// Shows a screen of width x height pixels: the indexed picture through its palette, or (null)
// the RGB pixels in rgb_. The texture holds 0x00RRGGBB words, the window's own form, so that
// drawing it into the window copies rows and converts nothing.
void WindowDisplay::ShowPicture(int width, int height, const ScreenPicture* indexed) {
  if (texture_ == nullptr || width != texture_width_ || height != texture_height_) {
    if (texture_ != nullptr) sdl_.DestroyTexture(texture_);
    texture_ = sdl_.CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  width, height);
    texture_width_ = width;
    texture_height_ = height;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (texture_ == nullptr || sdl_.LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
  uint32_t colours[256];
  if (indexed != nullptr) {
    for (size_t i = 0; i < 256; ++i) {
      const uint8_t* c = indexed->palette.data() + i * 3;
      colours[i] = uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
    }
  }
  const size_t row_pixels = static_cast<size_t>(width);
  for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
    auto* row =
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * static_cast<size_t>(pitch));
    if (indexed != nullptr) {
      const uint8_t* from = indexed->pixels.data() + y * row_pixels;
      for (size_t x = 0; x < row_pixels; ++x) row[x] = colours[from[x]];
    } else {
      const uint8_t* from = rgb_.data() + y * row_pixels * 3;
      for (size_t x = 0; x < row_pixels; ++x, from += 3) {
        row[x] = uint32_t{from[0]} << 16 | uint32_t{from[1]} << 8 | from[2];
      }
    }
  }
  sdl_.UnlockTexture(texture_);
  Present();
}

void WindowDisplay::Present() {
  if (texture_ == nullptr) return;
  int out_w = 0;
  int out_h = 0;
  sdl_.GetRendererOutputSize(renderer_, &out_w, &out_h);
  const Placement place = ScreenInWindow(texture_width_, texture_height_, out_w, out_h);
  const SDL_Rect target{place.x, place.y, place.width, place.height};
  // Black around the screen: the four bands, not the whole window (clearing it first cost as
  // much as drawing the picture).
  const SDL_Rect bands[] = {{0, 0, out_w, target.y},
                            {0, target.y + target.h, out_w, out_h - target.y - target.h},
                            {0, target.y, target.x, target.h},
                            {target.x + target.w, target.y, out_w - target.x - target.w, target.h}};
  sdl_.SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  sdl_.RenderFillRects(renderer_, bands, 4);
  sdl_.RenderCopy(renderer_, texture_, nullptr, &target);
  sdl_.RenderPresent(renderer_);
}

void WindowDisplay::ToggleFullscreen() {
  fullscreen_ = !fullscreen_;
  // Leaving full screen, SDL gives the window back the size and place it had.
  sdl_.SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  Present();
}

void WindowDisplay::UpdateTitle(const char* name) {
  if (title_name_ == name) return;
  title_name_ = name;
  const std::string title = title_name_.empty() ? std::string("TORV") : title_name_ + " - TORV";
  sdl_.SetWindowTitle(window_, title.c_str());
}

void WindowDisplay::Refresh(const ScreenView& screen) {
  // A text screen waits for the first frame (the power-on screen is black anyway); a picture
  // does not wait longer than the frame takes.
  if (!FirstFrameDone(screen.format != PixelFormat::kText)) {
    refresh_put_off_ = true;
    return;
  }
  UpdateTitle(screen.picture_name);
  if (screen.format == PixelFormat::kText) {
    const TextCells cells{const_cast<uint8_t*>(screen.memory), screen.width, screen.height};
    const bool shown = (screen.cursor_shape & kCursorHidden) == 0;
    rgb_.resize(size_t{screen.width} * kTextFontWidth * screen.height * kTextFontHeight * 3);
    DrawTextScreen(cells, TextCursor{screen.cursor_row, screen.cursor_column}, shown, rgb_.data());
    ShowPicture(screen.width * kTextFontWidth, screen.height * kTextFontHeight, nullptr);
    return;
  }
  if (!CaptureScreen(screen, &capture_)) {
    // CGA and planar modes are not shown: black of the mode's size.
    rgb_.assign(size_t{screen.width} * screen.height * 3, 0);
    ShowPicture(screen.width, screen.height, nullptr);
    return;
  }
  if (capture_.indexed) {
    ShowPicture(capture_.width, capture_.height, &capture_);
    return;
  }
  PictureToRgb(capture_, &rgb_);
  ShowPicture(capture_.width, capture_.height, nullptr);
}

ShiftStates WindowDisplay::CurrentShiftStates() const {
  using namespace shift_bits;
  const SDL_Keymod mods = sdl_.GetModState();
  const Uint8* down = sdl_.GetKeyboardState(nullptr);
  ShiftStates s;
  if (mods & KMOD_RSHIFT) s.flags |= kRightShift;
  if (mods & KMOD_LSHIFT) s.flags |= kLeftShift;
  if (mods & KMOD_CTRL) s.flags |= kCtrl;
  if (mods & KMOD_ALT) s.flags |= kAlt;
  if (mods & KMOD_NUM) s.flags |= kNumLockOn;
  if (mods & KMOD_CAPS) s.flags |= kCapsLockOn;
  if (mods & KMOD_LCTRL) s.flags2 |= kLeftCtrlDown;
  if (mods & KMOD_LALT) s.flags2 |= kLeftAltDown;
  if (down[SDL_SCANCODE_SCROLLLOCK]) s.flags2 |= kScrollLockDown;
  if (down[SDL_SCANCODE_NUMLOCKCLEAR]) s.flags2 |= kNumLockDown;
  if (down[SDL_SCANCODE_CAPSLOCK]) s.flags2 |= kCapsLockDown;
  if (down[SDL_SCANCODE_INSERT]) s.flags2 |= kInsertDown;
  if (mods & KMOD_RCTRL) s.flags3 |= kRightCtrl;
  if (mods & KMOD_RALT) s.flags3 |= kRightAlt;
  return s;
}

void WindowDisplay::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      input_.CloseRequested();
      return;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        Present();
      }
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) input_.Resized();
      return;
    case SDL_KEYDOWN: {
      // Alt+Enter belongs to the display: it toggles full screen and never reaches the program.
      if (event.key.keysym.scancode == SDL_SCANCODE_RETURN && (event.key.keysym.mod & KMOD_ALT)) {
        if (event.key.repeat == 0) ToggleFullscreen();
        return;
      }
      const bool toggles_insert =
          event.key.keysym.scancode == SDL_SCANCODE_INSERT && event.key.repeat == 0;
      input_.KeyDown(WindowKeyWord(event.key.keysym.scancode, event.key.keysym.mod),
                     CurrentShiftStates(), toggles_insert);
      return;
    }
    case SDL_KEYUP:
      input_.KeyUp(CurrentShiftStates());
      return;
    default:
      return;
  }
}

void WindowDisplay::PumpEvents() {
  // A refresh put off was none: it holds back no other, also before the first frame is joined.
  if (refresh_put_off_) refreshed_once = false;
  if (!FirstFrameDone(false)) return;
  SDL_Event event;
  while (sdl_.PollEvent(&event)) HandleEvent(event);
}

void WindowDisplay::SleepUntil(int64_t deadline_ns) {
  FirstFrameDone(true);
  for (;;) {
    const int64_t left_ns = deadline_ns - MonotonicNs();
    if (left_ns <= 0) return;
    // Whole milliseconds, rounded up, so that the deadline is passed when the wait ends.
    const int left_ms = static_cast<int>((left_ns + 999999) / 1000000);
    SDL_Event event;
    if (sdl_.WaitEventTimeout(&event, left_ms)) HandleEvent(event);
  }
}

}  // namespace

Placement ScreenInWindow(int screen_width, int screen_height, int window_width, int window_height) {
  if (screen_width > window_width || screen_height > window_height) {
    return FitPicture(screen_width, screen_height, window_width, window_height);
  }
  const int scale = WholeScaleToFit(screen_width, screen_height, window_width, window_height);
  return Placement{(window_width - screen_width * scale) / 2,
                   (window_height - screen_height * scale) / 2, screen_width * scale,
                   screen_height * scale};
}

std::unique_ptr<Display> MakeWindowDisplay(DisplayInput& input, bool fullscreen,
                                           std::string* error) {
  auto display = std::make_unique<WindowDisplay>(input, fullscreen);
  if (!display->Open(error)) return nullptr;
  return display;
}

}  // namespace platform
