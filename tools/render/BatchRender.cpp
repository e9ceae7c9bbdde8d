#include "BatchRender.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace
{
/** Every input with its output; one that another input already writes to fails. */
std::vector<BatchItem> planOutputs (const RenderOptions& options)
{
    std::vector<BatchItem> items;
    std::map<juce::String, juce::String> claimed;

    for (const auto& input : options.batchInputs)
    {
        BatchItem item { input, options.outDir.getChildFile (input.getFileName()), {}, {} };
        const auto [it, isNew] = claimed.emplace (item.output.getFullPathName(), input.getFullPathName());

        if (! isNew)
            item.error = "the same output name as " + it->second;
        else if (item.output == input)
            item.error = "the output would overwrite the input";

        items.push_back (item);
    }
    return items;
}

int workerCount (const RenderOptions& options, size_t numItems)
{
    const int cores = (int) std::max (1u, std::thread::hardware_concurrency());
    return (int) std::min<size_t> ((size_t) (options.jobs > 0 ? options.jobs : cores), std::max<size_t> (numItems, 1));
}
} // namespace

std::vector<BatchItem> renderBatch (const RenderOptions& options, const RenderProgress& progress)
{
    if (! options.outDir.isDirectory())
        failAt (options.outDir, "the output folder does not exist");

    auto items = planOutputs (options);
    std::vector<std::atomic<double>> done (items.size());
    std::atomic<size_t> next { 0 };
    std::mutex finishedLock;
    std::condition_variable finished;
    size_t numFinished = 0;

    const auto work = [&]
    {
        for (size_t i = next++; i < items.size(); i = next++)
        {
            auto& item = items[i];
            if (item.error.isEmpty())
            {
                auto single = options;
                single.input = item.input;
                single.output = item.output;

                try
                {
                    item.result = renderFile (single, [&done, i] (double f) { done[i] = f; });
                }
                catch (const std::exception& e)
                {
                    item.error = e.what();
                }
            }
            done[i] = 1.0;

            const std::lock_guard<std::mutex> lock (finishedLock);
            ++numFinished;
            finished.notify_one();
        }
    };

    std::vector<std::thread> workers;
    for (int w = 0; w < workerCount (options, items.size()); ++w)
        workers.emplace_back (work);

    // The caller's thread reports progress while the workers render.
    const auto fraction = [&]
    {
        double sum = 0.0;
        for (const auto& d : done)
            sum += d.load();
        return items.empty() ? 1.0 : sum / (double) items.size();
    };

    {
        std::unique_lock<std::mutex> lock (finishedLock);
        while (! finished.wait_for (lock, std::chrono::milliseconds (100), [&] { return numFinished == items.size(); }))
            if (progress)
                progress (fraction());
    }

    for (auto& worker : workers)
        worker.join();

    if (progress)
        progress (1.0);
    return items;
}
