#include "platform/gfx/DeviceTypes.h"

#include <algorithm>
#include <cmath>

namespace vorn::platform::gfx
{

namespace
{

// Floor of a / b for b > 0, also for negative a: the pixel just left of the frame is -1, not 0.
int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

int32_t Clamp32(int64_t value)
{
    if (value < INT32_MIN)
        return INT32_MIN;
    if (value > INT32_MAX)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

// One axis of a frame of `frame` pixels stretched over `extent` window pixels:
// the frame pixel under the centre of window pixel p, counted from the frame's
// start, floor((p + 1/2) * frame / extent) ...
int32_t SpanWindowToFrame(int64_t p, int64_t extent, int64_t frame)
{
    return Clamp32(FloorDiv((2 * p + 1) * frame, 2 * extent));
}

// ... and the window pixel under the centre of frame pixel f, floor((f + 1/2) * extent / frame).
int32_t SpanFrameToWindow(int64_t f, int64_t extent, int64_t frame)
{
    return Clamp32(FloorDiv((2 * f + 1) * extent, 2 * frame));
}

} // namespace

bool WantsVSync(const PresentParameters& params)
{
    switch (params.presentationInterval)
    {
    case PresentInterval::Immediate:
        return false;
    case PresentInterval::Default:
        return params.swapEffect == SwapEffect::CopyVSync || !params.windowed;
    default:
        return true;
    }
}

PresentRect FitFrame(uint32_t frameWidth, uint32_t frameHeight, uint32_t windowWidth, uint32_t windowHeight)
{
    PresentRect rect;
    rect.frameWidth = frameWidth;
    rect.frameHeight = frameHeight;
    if (frameWidth == 0 || frameHeight == 0 || windowWidth == 0 || windowHeight == 0)
        return rect;
    // The exact comparison of the two ratios decides the tighter axis; that axis
    // is filled exactly and the other is rounded.
    const uint64_t byWidth = uint64_t(windowWidth) * frameHeight;
    const uint64_t byHeight = uint64_t(windowHeight) * frameWidth;
    if (byWidth <= byHeight)
    {
        rect.width = int32_t(windowWidth);
        rect.height = int32_t((uint64_t(frameHeight) * windowWidth * 2 + frameWidth) / (uint64_t(frameWidth) * 2));
    }
    else
    {
        rect.height = int32_t(windowHeight);
        rect.width = int32_t((uint64_t(frameWidth) * windowHeight * 2 + frameHeight) / (uint64_t(frameHeight) * 2));
    }
    rect.x = (int32_t(windowWidth) - rect.width) / 2;
    rect.y = (int32_t(windowHeight) - rect.height) / 2;
    return rect;
}

void PresentRect::WindowToFrame(int32_t wx, int32_t wy, int32_t& fx, int32_t& fy) const
{
    if (width <= 0 || height <= 0)
    {
        fx = fy = -1;
        return;
    }
    // The frame pixel under the centre of the window pixel, as the scaled picture samples it.
    fx = SpanWindowToFrame(int64_t(wx) - x, width, frameWidth);
    fy = SpanWindowToFrame(int64_t(wy) - y, height, frameHeight);
}

void PresentRect::FrameToWindow(int32_t fx, int32_t fy, int32_t& wx, int32_t& wy) const
{
    if (frameWidth == 0 || frameHeight == 0)
    {
        wx = x;
        wy = y;
        return;
    }
    wx = Clamp32(x + int64_t{SpanFrameToWindow(fx, width, frameWidth)});
    wy = Clamp32(y + int64_t{SpanFrameToWindow(fy, height, frameHeight)});
}

uint32_t VertexCountFor(PrimitiveType type, uint32_t primitiveCount)
{
    if (primitiveCount == 0)
        return 0;
    switch (type)
    {
    case PrimitiveType::PointList:
        return primitiveCount;
    case PrimitiveType::LineList:
        return primitiveCount * 2;
    case PrimitiveType::LineStrip:
        return primitiveCount + 1;
    case PrimitiveType::TriangleList:
        return primitiveCount * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan:
        return primitiveCount + 2;
    }
    return 0;
}

double ClippedTriangleArea(const Viewport& viewport, const float x0, const float y0, const float x1, const float y1,
                           const float x2, const float y2)
{
    const double minX = std::min({x0, x1, x2}), maxX = std::max({x0, x1, x2});
    const double minY = std::min({y0, y1, y2}), maxY = std::max({y0, y1, y2});
    const double viewLeft = viewport.x, viewTop = viewport.y;
    const double viewRight = viewLeft + viewport.width, viewBottom = viewTop + viewport.height;
    // Wholly off the viewport, or not a number anywhere: nothing drawn.
    if (!(maxX > viewLeft && minX < viewRight && maxY > viewTop && minY < viewBottom))
        return 0.0;
    // Wholly inside, as most draws are: its own area, no clipping.
    if (minX >= viewLeft && maxX <= viewRight && minY >= viewTop && maxY <= viewBottom)
        return std::fabs((double(x1) - x0) * (double(y2) - y0) - (double(x2) - x0) * (double(y1) - y0)) * 0.5;
    // The triangle clipped to the viewport, one edge at a time: 7 corners at most,
    // room kept for rounding (each pass at most doubles them).
    struct Corner
    {
        double x, y;
    };
    Corner in[48] = {{x0, y0}, {x1, y1}, {x2, y2}};
    Corner out[48];
    size_t count = 3;
    const double left = viewport.x, top = viewport.y;
    const double right = left + viewport.width, bottom = top + viewport.height;
    for (int edge = 0; edge < 4 && count > 0; ++edge)
    {
        // Signed distance inside the edge; not a number is outside.
        const auto inside = [edge, left, top, right, bottom](const Corner& c)
        {
            switch (edge)
            {
            case 0: return c.x - left;
            case 1: return right - c.x;
            case 2: return c.y - top;
            default: return bottom - c.y;
            }
        };
        size_t kept = 0;
        for (size_t i = 0; i < count; ++i)
        {
            const Corner& a = in[i];
            const Corner& b = in[(i + 1) % count];
            const double da = inside(a), db = inside(b);
            if (da >= 0.0)
                out[kept++] = a;
            if ((da >= 0.0 && db < 0.0) || (da < 0.0 && db >= 0.0))
            {
                const double t = da / (da - db);
                out[kept++] = Corner{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            }
        }
        count = kept;
        std::copy(out, out + count, in);
    }
    double twice = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const Corner& a = in[i];
        const Corner& b = in[(i + 1) % count];
        twice += a.x * b.y - b.x * a.y;
    }
    const double area = std::fabs(twice) * 0.5;
    return area == area ? area : 0.0;
}

bool ComputeSpriteQuad(const SpriteDraw& draw, uint32_t textureWidth, uint32_t textureHeight, SpriteQuad& out)
{
    if (textureWidth == 0 || textureHeight == 0)
        return false;
    int32_t left = 0, top = 0, right = int32_t(textureWidth), bottom = int32_t(textureHeight);
    if (draw.useSource)
    {
        left = draw.sourceLeft;
        top = draw.sourceTop;
        right = draw.sourceRight;
        bottom = draw.sourceBottom;
    }
    if (right <= left || bottom <= top)
        return false;
    const float w = float(right - left) * draw.scaleX;
    const float h = float(bottom - top) * draw.scaleY;
    const float localX[4] = {0.0f, w, 0.0f, w};
    const float localY[4] = {0.0f, 0.0f, h, h};
    const float u0 = float(left) / float(textureWidth), u1 = float(right) / float(textureWidth);
    const float v0 = float(top) / float(textureHeight), v1 = float(bottom) / float(textureHeight);
    const float us[4] = {u0, u1, u0, u1};
    const float vs[4] = {v0, v0, v1, v1};
    if (draw.rotation == 0.0f)
    {
        for (int i = 0; i < 4; ++i)
        {
            out.x[i] = localX[i] + draw.x;
            out.y[i] = localY[i] + draw.y;
        }
    }
    else
    {
        const float c = std::cos(draw.rotation);
        const float s = std::sin(draw.rotation);
        for (int i = 0; i < 4; ++i)
        {
            const float dx = localX[i] - draw.centreX;
            const float dy = localY[i] - draw.centreY;
            out.x[i] = draw.centreX + dx * c - dy * s + draw.x;
            out.y[i] = draw.centreY + dx * s + dy * c + draw.y;
        }
    }
    for (int i = 0; i < 4; ++i)
    {
        out.u[i] = us[i];
        out.v[i] = vs[i];
    }
    return true;
}

} // namespace vorn::platform::gfx
