// The repository's on-demand start-up: nothing is decoded until a run
// reads it, each picture once however many threads ask, and an effect that
// uses no built-in material decodes none.
#include "catalogue/effect_catalogue.h"
#include "engine/repository/image_repository.h"
#include "engine_test_support.h"
#include "scripting/script_context.h"
#include "image_compare.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace {

using pq::ImageRepository;

// Each test starts with the shared repository switched to on-demand loading after the base set-up
// has run.
class OnDemandMaterials : public pqtest::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        pq::Repository().createOnDemand();
    }
    // Tests after these in the same process find the repository as
    // start-up leaves it.
    static void TearDownTestSuite() { pq::Repository().create(); }

    // Decodes that running the effect at its defaults costs.
    int decodesOf(int number)
    {
        const pq::EffectDefinition* effect = pq::FindEffect(number);
        EXPECT_NE(effect, nullptr);
        const gfx::Image source = testimg::MakeNoise(120, 104, 5);
        gfx::Surface dest = gfx::Surface::make(source.size());
        // The run context is seeded with 3 and installed for the rest of this call by the scope
        // object.
        auto run = pq::EffectRunContext::begin(true);
        run->seed(3);
        platform::ScopedRunContext scope(run.get());
        // The decode count is shared by the whole class, so only the difference across this one
        // run is returned; what an earlier run decoded stays decoded and costs nothing again.
        const int before = ImageRepository::decodedCount();
        // The five default slider values go in order into the effect's five parameters.
        const std::array<int, 5>& v = effect->sliderDefaults;
        pq::ProcessEffectOnSurface(source, dest, number, v[0], v[1], v[2], v[3], v[4], true);
        return ImageRepository::decodedCount() - before;
    }
};

TEST_F(OnDemandMaterials, EffectsDecodeOnlyWhatTheyUseAndOnlyOnce)
{
    // Order matters: effect 100 runs twice in a row, and the second run finds the pencil texture
    // the first decoded.
    EXPECT_EQ(decodesOf(401), 0) << "Adjustments uses no material";
    EXPECT_EQ(decodesOf(500), 0) << "Mosaic uses no material";
    EXPECT_EQ(decodesOf(100), 1) << "Pencil Sketch 1: the pencil texture";
    EXPECT_EQ(decodesOf(100), 0) << "decoded once";
    EXPECT_EQ(decodesOf(403), 0) << "Retro film draws its own grain";
    EXPECT_EQ(decodesOf(402), 1) << "Vintage / Sepia: the film texture";
    // The film texture effect 402 decoded is then served from the repository's member.
    EXPECT_FALSE(pq::Repository().sharedImage(&ImageRepository::oldFilmTexture).isNull());
}

TEST_F(OnDemandMaterials, ManyThreadsAskingDecodeAPictureOnce)
{
    const int before = ImageRepository::decodedCount();
    std::vector<std::thread> threads;
    // Sized up front so each thread writes only its own slot; all are joined before any slot is
    // read.
    std::vector<QSize> sizes(6);
    for (size_t i = 0; i < sizes.size(); ++i)
        threads.emplace_back(
            [&, i] { sizes[i] = pq::Repository().sharedImage(&ImageRepository::vcLwatercolortexture).size(); });
    for (std::thread& t : threads)
        t.join();
    // Six concurrent first requests for one member cost exactly one decode.
    EXPECT_EQ(ImageRepository::decodedCount() - before, 1);
    for (const QSize& size : sizes) {
        EXPECT_FALSE(size.isEmpty());
        EXPECT_EQ(size, sizes[0]);
    }
}

TEST_F(OnDemandMaterials, ListsComeWholeOnTheirFirstUse)
{
    ImageRepository& repository = pq::Repository();
    // Before first use the list entries exist but hold no picture.
    EXPECT_TRUE(repository.frameList[0].image.isNull());
    const int before = ImageRepository::decodedCount();
    repository.ensureLists();
    const int lists = int(repository.frameList.size() + repository.textureList.size());
    // One decode for each frame and each texture: both lists whole at once.
    EXPECT_EQ(ImageRepository::decodedCount() - before, lists);
    for (const pq::NamedImage& item : repository.frameList)
        EXPECT_FALSE(item.image.isNull()) << item.name.toStdString();
    for (const pq::NamedImage& item : repository.textureList)
        EXPECT_FALSE(item.image.isNull()) << item.name.toStdString();
    repository.ensureLists();
    EXPECT_EQ(ImageRepository::decodedCount() - before, lists) << "once";
}

// A script run's context decodes a frame, a texture or the atlas only when
// the run reads it, each once however often; every list entry keeps its
// place, and the start-up texture costs one decode.
TEST_F(OnDemandMaterials, AScriptContextDecodesWhatTheRunReads)
{
    ImageRepository& repository = pq::Repository();
    const int before = ImageRepository::decodedCount();
    pq::ScriptContextChoices choices;
    // Decoding the start-up texture costs one decode before the context is built.
    choices.storedTexture = pq::StartupTexture(repository);
    EXPECT_EQ(ImageRepository::decodedCount() - before, 1) << "the start-up texture";
    const pq::ScriptContext context = pq::BuildScriptContext(repository, choices);
    const int built = ImageRepository::decodedCount();
    EXPECT_EQ(built - before, 2) << "the start-up texture and the selected frame";
    // The context holds one entry more than each list, ahead of the list's entries: its entry i +
    // 1 is list entry i, so textures[2] is list entry 1 and frames.back() is the last list frame.
    ASSERT_EQ(context.frames.size(), repository.frameList.size() + 1);
    ASSERT_EQ(context.textures.size(), repository.textureList.size() + 1);
    EXPECT_TRUE(context.textures[2].image().sameAs(choices.storedTexture)) << "the list's second entry, decoded before";
    // Reading textures[2] decodes nothing, since the start-up texture already decoded that
    // picture.
    EXPECT_EQ(ImageRepository::decodedCount(), built);
    const gfx::Image last = context.frames.back().image();
    EXPECT_FALSE(last.isNull());
    // The last frame is decoded on its first read only.
    EXPECT_EQ(ImageRepository::decodedCount() - built, 1);
    EXPECT_TRUE(context.frames.back().image().sameAs(last));
    EXPECT_TRUE(repository.frameImage(repository.frameList.size() - 1).sameAs(last)) << "kept in the list";
    // Reading the brush atlas adds the second decode since building.
    EXPECT_FALSE(context.brushAtlas.isNull());
    EXPECT_EQ(ImageRepository::decodedCount() - built, 2) << "each once";
    // An index one past the texture list gives a null picture.
    EXPECT_TRUE(repository.textureImage(repository.textureList.size()).isNull()) << "past the list's end";
}

// The same pixels, compared row by row; the difference named when not.
::testing::AssertionResult SamePixels(const gfx::Image& expected, const gfx::Image& actual)
{
    // A null or differently sized image goes straight to ImagesNear for its account of the
    // difference.
    if (expected.isNull() || actual.isNull() || expected.size() != actual.size())
        return testimg::ImagesNear(expected, actual);
    // Rows are compared exactly first; ImagesNear is asked only when a row differs, to tell how.
    for (int y = 0; y < expected.height(); ++y)
        if (!std::equal(expected.row(y), expected.row(y) + expected.width(), actual.row(y)))
            return testimg::ImagesNear(expected, actual);
    return ::testing::AssertionSuccess();
}

// Whatever is decoded on demand, alone or with the lists, is the picture a
// full start-up decodes: each from its own member.
TEST_F(OnDemandMaterials, EveryPictureIsTheOneAFullStartUpDecodes)
{
    // A separate repository, filled by a full start-up, is the reference each on-demand picture
    // must match.
    ImageRepository full;
    full.create();
    ImageRepository& onDemand = pq::Repository();
    // Each member pointer names the same picture in both repositories; sharedImage decodes it on
    // demand in the shared one.
    const std::pair<const char*, gfx::Image ImageRepository::*> fields[] = {
        {"default image", &ImageRepository::defaultImage},
        {"watercolour texture", &ImageRepository::watercolorTexture},
        {"pencil texture", &ImageRepository::pencilTexture},
        {"film texture", &ImageRepository::oldFilmTexture},
        {"watercolour paper", &ImageRepository::vcLwatercolortexture},
        {"default brushes", &ImageRepository::defaultBrushes},
        {"pastel brushes", &ImageRepository::pastelBrushes},
        {"watercolour brushes", &ImageRepository::watercolorBrushes},
        {"brush atlas", &ImageRepository::templateMatchingBrushes},
        {"first brush tip", &ImageRepository::paintBrushSim},
        {"second brush tip", &ImageRepository::paintBrushSim2},
        {"third brush tip", &ImageRepository::paintBrushSim3},
        {"selected frame", &ImageRepository::selectedFrame},
    };
    for (const auto& [name, field] : fields) {
        // The reference must hold every listed picture, or the comparison would test nothing.
        ASSERT_FALSE((full.*field).isNull()) << name;
        EXPECT_TRUE(SamePixels(full.*field, onDemand.sharedImage(field))) << name;
    }
    // The lists, entry by entry and whole.
    ImageRepository whole;
    // This third repository decodes its lists whole, while the shared one decodes entries one at a
    // time through frameImage and textureImage, so both paths meet the same reference.
    whole.createOnDemand();
    whole.ensureLists();
    ASSERT_EQ(onDemand.frameList.size(), full.frameList.size());
    for (size_t i = 0; i < full.frameList.size(); ++i) {
        EXPECT_TRUE(SamePixels(full.frameList[i].image, onDemand.frameImage(i))) << "frame " << i;
        EXPECT_TRUE(SamePixels(full.frameList[i].image, whole.frameList[i].image)) << "frame " << i;
    }
    ASSERT_EQ(onDemand.textureList.size(), full.textureList.size());
    for (size_t i = 0; i < full.textureList.size(); ++i) {
        EXPECT_TRUE(SamePixels(full.textureList[i].image, onDemand.textureImage(i))) << "texture " << i;
        EXPECT_TRUE(SamePixels(full.textureList[i].image, whole.textureList[i].image)) << "texture " << i;
    }
}

TEST_F(OnDemandMaterials, AFullStartUpLeavesNothingToDecode)
{
    // A full start-up decodes everything at once, after which neither a member nor the lists cost
    // another decode.
    pq::Repository().create();
    const int before = ImageRepository::decodedCount();
    EXPECT_FALSE(pq::Repository().sharedImage(&ImageRepository::pencilTexture).isNull());
    pq::Repository().ensureLists();
    EXPECT_EQ(ImageRepository::decodedCount(), before);
}

} // namespace
