// SPDX-License-Identifier: MIT
// The graphics-processor way of drawing the window: the screen's colour
// indices at window resolution go up once as an 8-bit texture, the colour
// table as a 256-entry texture on each change, and a fragment shader looks
// every pixel's colour up. The viewport is the picture's place, so what is
// outside stays the clear colour, black. The index picture is drawn one
// texel a pixel, so the pixels are the incremental way's to the bit.
//
// Worth it only on a real graphics processor: a GL implementation that
// draws in software (Mesa's llvmpipe, softpipe, swrast) is refused unless
// forced, and the incremental way is used instead.
#include <SDL_opengl.h>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl/sdl_line.h"
#include "platform/sdl/sdl_render.h"

namespace {

// The GL functions used, fetched through SDL so no GL library is linked
// (the declarations only give their types).
struct Gl {
    decltype(&glGetString) GetString;
    decltype(&glGetError) GetError;
    decltype(&glViewport) Viewport;
    decltype(&glClearColor) ClearColor;
    decltype(&glClear) Clear;
    decltype(&glGenTextures) GenTextures;
    decltype(&glDeleteTextures) DeleteTextures;
    decltype(&glBindTexture) BindTexture;
    decltype(&glTexParameteri) TexParameteri;
    decltype(&glTexImage2D) TexImage2D;
    decltype(&glTexSubImage2D) TexSubImage2D;
    decltype(&glPixelStorei) PixelStorei;
    decltype(&glDrawArrays) DrawArrays;
    decltype(&glEnable) Enable;
    decltype(&glDisable) Disable;
    decltype(&glBlendFunc) BlendFunc;
    PFNGLACTIVETEXTUREPROC ActiveTexture;
    PFNGLCREATESHADERPROC CreateShader;
    PFNGLSHADERSOURCEPROC ShaderSource;
    PFNGLCOMPILESHADERPROC CompileShader;
    PFNGLGETSHADERIVPROC GetShaderiv;
    PFNGLDELETESHADERPROC DeleteShader;
    PFNGLCREATEPROGRAMPROC CreateProgram;
    PFNGLATTACHSHADERPROC AttachShader;
    PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation;
    PFNGLLINKPROGRAMPROC LinkProgram;
    PFNGLGETPROGRAMIVPROC GetProgramiv;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLDELETEPROGRAMPROC DeleteProgram;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
    PFNGLUNIFORM1IPROC Uniform1i;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray;

    bool load() {
        bool all = true;
        auto get = [&all](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(SDL_GL_GetProcAddress(name));
            all = all && function != nullptr;
        };
        get(GetString, "glGetString");
        get(GetError, "glGetError");
        get(Viewport, "glViewport");
        get(ClearColor, "glClearColor");
        get(Clear, "glClear");
        get(GenTextures, "glGenTextures");
        get(DeleteTextures, "glDeleteTextures");
        get(BindTexture, "glBindTexture");
        get(TexParameteri, "glTexParameteri");
        get(TexImage2D, "glTexImage2D");
        get(TexSubImage2D, "glTexSubImage2D");
        get(PixelStorei, "glPixelStorei");
        get(DrawArrays, "glDrawArrays");
        get(Enable, "glEnable");
        get(Disable, "glDisable");
        get(BlendFunc, "glBlendFunc");
        get(ActiveTexture, "glActiveTexture");
        get(CreateShader, "glCreateShader");
        get(ShaderSource, "glShaderSource");
        get(CompileShader, "glCompileShader");
        get(GetShaderiv, "glGetShaderiv");
        get(DeleteShader, "glDeleteShader");
        get(CreateProgram, "glCreateProgram");
        get(AttachShader, "glAttachShader");
        get(BindAttribLocation, "glBindAttribLocation");
        get(LinkProgram, "glLinkProgram");
        get(GetProgramiv, "glGetProgramiv");
        get(UseProgram, "glUseProgram");
        get(DeleteProgram, "glDeleteProgram");
        get(GetUniformLocation, "glGetUniformLocation");
        get(Uniform1i, "glUniform1i");
        get(VertexAttribPointer, "glVertexAttribPointer");
        get(EnableVertexAttribArray, "glEnableVertexAttribArray");
        return all;
    }
};

// GLSL 1.10 (OpenGL 2.0), which every desktop GL takes.
const char VERTEX_SHADER[] = R"(#version 110
attribute vec2 corner;
varying vec2 where;
void main() {
    where = vec2(corner.x, 1.0 - corner.y);
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The index texel at this pixel (one texel a pixel), then its entry of the
// colour table: entry i is texel i of 256.
const char FRAGMENT_SHADER[] = R"(#version 110
uniform sampler2D indices;
uniform sampler2D colours;
varying vec2 where;
void main() {
    float index = texture2D(indices, where).r * 255.0;
    gl_FragColor = texture2D(colours, vec2((floor(index + 0.5) + 0.5) / 256.0, 0.5));
}
)";

// The on-screen line: its picture's texels as they are, blended over.
const char LINE_SHADER[] = R"(#version 110
uniform sampler2D line;
varying vec2 where;
void main() {
    gl_FragColor = texture2D(line, where);
}
)";

// Whether this GL renderer draws in software.
bool software_gl(const char* renderer_name) {
    std::string name = renderer_name ? renderer_name : "";
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* kind : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
        if (name.find(kind) != std::string::npos) return true;
    }
    return false;
}

class GpuRenderer : public WindowRenderer {
public:
    GpuRenderer(SDL_Window* window, SDL_GLContext context, const Gl& gl)
        : window_(window), context_(context), gl_(gl) {}
    ~GpuRenderer() override {
        SDL_GL_MakeCurrent(window_, context_);
        if (program_) gl_.DeleteProgram(program_);
        if (line_program_) gl_.DeleteProgram(line_program_);
        if (textures_[0]) gl_.DeleteTextures(3, textures_);
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }

    bool set_up() {
        SDL_GL_SetSwapInterval(0);  // presenting never waits for the display
        program_ = link(FRAGMENT_SHADER);
        line_program_ = link(LINE_SHADER);
        if (!program_ || !line_program_) {
            return false;
        }
        gl_.UseProgram(line_program_);
        gl_.Uniform1i(gl_.GetUniformLocation(line_program_, "line"), 2);
        gl_.UseProgram(program_);
        gl_.Uniform1i(gl_.GetUniformLocation(program_, "indices"), 0);
        gl_.Uniform1i(gl_.GetUniformLocation(program_, "colours"), 1);
        gl_.GenTextures(3, textures_);
        for (int k = 0; k < 3; ++k) {
            gl_.ActiveTexture(GL_TEXTURE0 + k);
            gl_.BindTexture(GL_TEXTURE_2D, textures_[k]);
            gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl_.ActiveTexture(GL_TEXTURE1);
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        static const float corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
        gl_.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
        gl_.EnableVertexAttribArray(0);
        gl_.ClearColor(0, 0, 0, 1);
        gl_.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        return gl_.GetError() == GL_NO_ERROR;
    }

    bool begin(const IndexedScreen&) override {
        gl_.Viewport(0, 0, drawable_width(), drawable_height());
        gl_.Clear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(window_);
        laid_out_ = false;
        return true;
    }

    void present(const IndexedScreen& screen, bool full) override {
        int width = 0;
        int height = 0;
        SDL_GL_GetDrawableSize(window_, &width, &height);
        const SDL_Rect place = picture_place(width, height, screen.aspect);
        const bool relayout = !laid_out_ || screen.pixels_serial != laid_pixels_ ||
                              screen.width != laid_screen_width_ || screen.height != laid_screen_height_ ||
                              width != laid_width_ || height != laid_height_;
        uint8_t colours[256 * 4];
        for (int i = 0; i < 256; ++i) {
            for (int c = 0; c < 3; ++c) colours[4 * i + c] = screen.palette[3 * i + c];
            colours[4 * i + 3] = 255;
        }
        const bool recoloured = std::memcmp(colours, shown_colours_, sizeof colours) != 0;
        SDL_Rect from = {};
        SDL_Rect where = {};
        SDL_Surface* line = line_.picture(screen.line, place, &from, &where);
        const bool line_changed = (line != nullptr) != line_shown_ ||
                                  (line && (line_generation_ != line_.generation() ||
                                            !SDL_RectEquals(&from, &line_from_)));
        // A drawing is the whole window (after a swap the back buffer's
        // contents are gone); without a new colour, layout, line or a lost
        // window there is nothing to draw.
        if (!relayout && !recoloured && !full && !line_changed) {
            return;
        }
        if (relayout) {
            if (!indices_.build(screen, place.w, place.h)) {
                return;
            }
            gl_.ActiveTexture(GL_TEXTURE0);
            gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE8, place.w, place.h, 0, GL_LUMINANCE,
                           GL_UNSIGNED_BYTE, place.w > 0 && place.h > 0 ? indices_.row(0) : nullptr);
            laid_out_ = true;
            laid_pixels_ = screen.pixels_serial;
            laid_screen_width_ = screen.width;
            laid_screen_height_ = screen.height;
            laid_width_ = width;
            laid_height_ = height;
        }
        if (recoloured || relayout) {
            gl_.ActiveTexture(GL_TEXTURE1);
            gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGBA, GL_UNSIGNED_BYTE, colours);
            std::memcpy(shown_colours_, colours, sizeof colours);
        }
        gl_.Viewport(0, 0, width, height);
        gl_.Clear(GL_COLOR_BUFFER_BIT);
        // GL counts rows from the bottom.
        gl_.Viewport(place.x, height - place.y - place.h, place.w, place.h);
        gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        line_shown_ = line != nullptr;
        if (line) {
            if (line_changed) {
                upload_line(line, from);
            }
            gl_.UseProgram(line_program_);
            gl_.Enable(GL_BLEND);
            gl_.Viewport(where.x, height - where.y - where.h, where.w, where.h);
            gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            gl_.Disable(GL_BLEND);
            gl_.UseProgram(program_);
        }
        SDL_GL_SwapWindow(window_);
    }

private:
    // The shown part of the line's picture as the line texture, its
    // texels in red, green, blue, alpha order.
    void upload_line(SDL_Surface* line, const SDL_Rect& from) {
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(line, SDL_PIXELFORMAT_RGBA32, 0);
        if (!rgba) {
            return;
        }
        line_texels_.resize(static_cast<size_t>(from.w) * from.h * 4);
        for (int y = 0; y < from.h; ++y) {
            std::memcpy(line_texels_.data() + static_cast<size_t>(y) * from.w * 4,
                        static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(from.y + y) * rgba->pitch +
                            static_cast<ptrdiff_t>(from.x) * 4,
                        static_cast<size_t>(from.w) * 4);
        }
        SDL_FreeSurface(rgba);
        gl_.ActiveTexture(GL_TEXTURE2);
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, from.w, from.h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       line_texels_.data());
        line_generation_ = line_.generation();
        line_from_ = from;
    }

    // The program of the vertex shader with this fragment shader; 0 when it
    // does not compile or link.
    GLuint link(const char* fragment_source) {
        const GLuint vertex = compile(GL_VERTEX_SHADER, VERTEX_SHADER);
        const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragment_source);
        if (!vertex || !fragment) {
            if (vertex) gl_.DeleteShader(vertex);
            if (fragment) gl_.DeleteShader(fragment);
            return 0;
        }
        const GLuint program = gl_.CreateProgram();
        gl_.AttachShader(program, vertex);
        gl_.AttachShader(program, fragment);
        gl_.BindAttribLocation(program, 0, "corner");
        gl_.LinkProgram(program);
        gl_.DeleteShader(vertex);
        gl_.DeleteShader(fragment);
        GLint linked = 0;
        gl_.GetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) {
            gl_.DeleteProgram(program);
            return 0;
        }
        return program;
    }

    GLuint compile(GLenum kind, const char* source) {
        const GLuint shader = gl_.CreateShader(kind);
        gl_.ShaderSource(shader, 1, &source, nullptr);
        gl_.CompileShader(shader);
        GLint compiled = 0;
        gl_.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (!compiled) {
            gl_.DeleteShader(shader);
            return 0;
        }
        return shader;
    }

    int drawable_width() {
        int width = 0;
        SDL_GL_GetDrawableSize(window_, &width, nullptr);
        return width;
    }
    int drawable_height() {
        int height = 0;
        SDL_GL_GetDrawableSize(window_, nullptr, &height);
        return height;
    }

    SDL_Window* window_;
    SDL_GLContext context_;
    Gl gl_;
    GLuint program_ = 0;
    GLuint line_program_ = 0;
    // The index picture, the colour table, the line.
    GLuint textures_[3] = {0, 0, 0};
    ScaledIndices indices_;
    uint8_t shown_colours_[256 * 4] = {};
    bool laid_out_ = false;
    uint64_t laid_pixels_ = 0;
    int laid_screen_width_ = 0;
    int laid_screen_height_ = 0;
    int laid_width_ = 0;
    int laid_height_ = 0;
    WindowLine line_;
    bool line_shown_ = false;
    uint64_t line_generation_ = 0;
    SDL_Rect line_from_ = {};
    std::vector<uint8_t> line_texels_;
};

#if defined(__SANITIZE_ADDRESS__)
// The GL libraries keep some memory until the process ends and are unloaded
// before the leak check runs, which then cannot say whose the memory was.
// The sanitizer build keeps every library loaded so far loaded, so their
// memory is named and the suppressions below recognise it.
int keep_loaded(dl_phdr_info* info, size_t, void*) {
    if (info->dlpi_name && *info->dlpi_name) {
        dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
    return 0;
}
void keep_gl_libraries_loaded() { dl_iterate_phdr(keep_loaded, nullptr); }
#else
void keep_gl_libraries_loaded() {}
#endif

}  // namespace

std::unique_ptr<WindowRenderer> make_gpu_renderer(SDL_Window* window, bool forced) {
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        return nullptr;
    }
    keep_gl_libraries_loaded();
    Gl gl;
    if (!gl.load() || (!forced && software_gl(reinterpret_cast<const char*>(gl.GetString(GL_RENDERER))))) {
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    auto renderer = std::make_unique<GpuRenderer>(window, context, gl);
    if (!renderer->set_up()) {
        return nullptr;
    }
    return renderer;
}
