#pragma once

#include "engine/core/aRandom.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/effects/aParticleSystem.h"
#include "engine/media/effects/aParticlesGroup.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/support/ClassesUpToMedia.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace vorn::test
{

// Every setting as text, so two systems compare in one line.
inline std::string Describe(const ParticleSettings& s)
{
    std::ostringstream out;
    const auto range = [&out](const char* key, const FloatRange& r)
    { out << key << ' ' << r.min << ' ' << r.max << '\n'; };
    const auto pair = [&out](const char* key, const aVector2& v)
    { out << key << ' ' << v.x << ' ' << v.y << '\n'; };
    out << "version " << s.version << "\nmax " << s.maxParticles << "\nfps " << s.fps << "\ntype "
        << s.emitterType << '\n';
    range("life", s.emitterLife);
    pair("size", s.emitterSize);
    out << "angle " << s.emitterAngle << '\n';
    range("rate", s.emitPerSec);
    out << "blend " << s.blendMode << '\n';
    range("spread", s.spread);
    out << "relative " << s.spreadRelative << "\nbydir " << s.spinByDir << '\n';
    range("plife", s.particleLife);
    range("gravity", s.gravity);
    range("wind", s.wind);
    range("radial", s.radialAcc);
    range("tangential", s.tangentialAcc);
    range("velocity", s.velocity);
    out << "spin " << s.spin[0] << ' ' << s.spin[1] << ' ' << s.spin[2] << '\n';
    pair("smin", s.sizeMin);
    pair("smid", s.sizeMid);
    pair("smax", s.sizeMax);
    out << "svar " << s.sizeVar << '\n';
    for (const aFColor& c : s.colors)
        out << "colour " << c.r << ' ' << c.g << ' ' << c.b << ' ' << c.a << '\n';
    out << "cvar " << s.colorVar << ' ' << s.alphaVar << "\ntexture [" << s.texture << "]\nloop " << s.loop
        << "\nkill " << s.killOffScreen << '\n';
    pair("pivot", s.rotCenter);
    range("repeat", s.emitterRepeat);
    out << "flips " << int(s.defFlip) << ' ' << int(s.randFlip) << "\ndelay " << s.startDelay << "\nscale "
        << s.updateMultiply << "\nold " << s.oldColorRandom << "\nname [" << s.name << "]\nkoef "
        << s.forceKoefVar << '\n';
    return out.str();
}

// A graphics server on the recording device, the resource manager, the
// registered types and a folder "testdir:".
class ParticleTest : public GraphicsTest
{
protected:
    ParticleTest()
    {
        Make();
        test::RegisterClassesUpToMedia();
        SeedRandom(1);
    }

    // Settings read from the lines of text.
    static void Read(aParticleSystem& system, const std::string& text, const std::string& group = "g")
    {
        aFileSystem::AnsiFile lines;
        lines.AddText(text, true);
        system.ReadSettings(lines, group);
    }

    // A white sprite of w x h whose texture is exactly as large.
    static Sprite WhiteSprite(uint16_t w, uint16_t h)
    {
        aImage image;
        image.Create(w, h);
        return Sprite(image, Rect(0, 0, w, h));
    }

    // The textured vertices of the last indexed draw of the frame, in index order.
    std::vector<platform::gfx::TexturedVertex> Drawn(aParticleSystem& system)
    {
        machine->ClearCalls();
        Frame([&] { system.Render(); });
        return LastCall(platform::gfx::HeadlessOp::DrawIndexedPrimitive).texturedVertices;
    }

    TestFileSystem files;
    aResManager manager;
};

} // namespace vorn::test
