// Costs of the matrix operations that run for every node and vertex batch each frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "ember/core/AffineTransform.h"
#include "ember/core/Mat4.h"

namespace {

using ember::Mat4;
using ember::Quaternion;
using ember::Vec3;
using ember::Vec4;

// A typical node transform: translated, rotated about z, scaled.
Mat4 nodeTransform(float seed) {
    // Only two diagonal entries of s are set, so this relies on a default-constructed Mat4 being
    // the identity. The seed makes the matrices differ: seed 1 moves by (101, 49) and turns by
    // 0.31 radians.
    Mat4 t, r, s;
    Mat4::createTranslation(100 + seed, 50 - seed, 0, &t);
    Mat4::createRotation(Quaternion(Vec3(0, 0, 1), 0.3f + seed * 0.01f), &r);
    s.m[0] = 1.5f;
    s.m[5] = 0.75f;
    return t * r * s;
}

void BM_Mat4Multiply(benchmark::State& state) {
    const Mat4 a = nodeTransform(1), b = nodeTransform(2);
    Mat4 dst;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        Mat4::multiply(a, b, &dst);
        // Makes the product count as used; otherwise the compiler could drop the multiplication.
        benchmark::DoNotOptimize(dst);
    }
}
BENCHMARK(BM_Mat4Multiply);

// dst is the left operand, as in this = this * m.
void BM_Mat4MultiplyAliased(benchmark::State& state) {
    Mat4 a = nodeTransform(1);
    const Mat4 b = nodeTransform(2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(b);
        // The result overwrites an operand, so multiply must not store an element while it still
        // needs the old one. Each pass also waits for the product of the one before.
        Mat4::multiply(a, b, &a);
        benchmark::DoNotOptimize(a);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Mat4MultiplyAliased);

// A chain down a scene graph: each model-view is the parent's times the node's.
void BM_Mat4MultiplyChain(benchmark::State& state) {
    std::vector<Mat4> local;
    for (int i = 0; i < 64; ++i) local.push_back(nodeTransform(static_cast<float>(i)));
    std::vector<Mat4> world(local.size());
    for (auto _ : state) {
        world[0] = local[0];
        // Must run in ascending order, as each product needs the one before it. That dependency
        // keeps the multiplications from overlapping freely, unlike independent ones.
        for (size_t i = 1; i < local.size(); ++i) Mat4::multiply(world[i - 1], local[i], &world[i]);
        benchmark::DoNotOptimize(world.data());
        benchmark::ClobberMemory();
    }
    // The root is only copied, so 64 matrices make 63 multiplications per pass.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(local.size() - 1));
}
BENCHMARK(BM_Mat4MultiplyChain);

// The renderer's append step: every vertex position carried through the model-view as a point.
void BM_Mat4TransformPoint(benchmark::State& state) {
    const Mat4 mv = nodeTransform(3);
    std::vector<Vec3> verts(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < verts.size(); ++i)
        verts[i] = Vec3(static_cast<float>(i), static_cast<float>(i % 7), 0);
    // A separate output leaves the input untouched, so every pass transforms the same points.
    std::vector<Vec3> out(verts.size());
    for (auto _ : state) {
        for (size_t i = 0; i < verts.size(); ++i) mv.transformPoint(verts[i], &out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Counted per vertex, which makes the runs with 4 and 1024 vertices comparable.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Mat4TransformPoint)->Arg(4)->Arg(1024);

void BM_Mat4TransformVec4(benchmark::State& state) {
    const Mat4 mv = nodeTransform(3);
    // With w = 1 the translation takes part in the result; with w = 0 it would drop out.
    Vec4 v(1, 2, 3, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        Vec4 r;
        mv.transformVector(v, &r);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Mat4TransformVec4);

void BM_Mat4Inverse(benchmark::State& state) {
    const Mat4 m = nodeTransform(4);
    for (auto _ : state) {
        // Every pass starts from a new copy of m, so rounding errors cannot build up; the copy is
        // part of the measured time. The scales give a determinant of 1.5 * 0.75 = 1.125, so an
        // inverse exists.
        Mat4 r = m;
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(r.inverse());
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Mat4Inverse);

void BM_Mat4Transpose(benchmark::State& state) {
    Mat4 m = nodeTransform(5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(m);
        // Works in place, so passes alternate between the matrix and its transpose. Elements only
        // change places, so two passes restore the values exactly.
        m.transpose();
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_Mat4Transpose);

void BM_AffineTransformToPoint(benchmark::State& state) {
    ember::AffineTransform t;
    // Converted once before the loop, so only applying the transform to the point is timed.
    ember::mat4ToAffineTransform(nodeTransform(6), &t);
    ember::Vec2 p(10, 20);
    for (auto _ : state) {
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(ember::applyAffineTransformToPoint(p, t));
    }
}
BENCHMARK(BM_AffineTransformToPoint);

}  // namespace
