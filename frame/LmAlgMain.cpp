/*
 * Runs the module's process: it gets the algorithm from the chosen creator, swaps pointers with
 * the host over a single link signal, then serves signals in an endless loop. One local pointer
 * tracks the algorithm, so repeated destroy requests tear it down once but are each answered.
 */
#include "frame/LmAlgMain.h"

#include "frame/CVAlgorithm.h"
#include "frame/LmAlgSignals.h"
#include "platform/ose.h"

const LmProcessDescription lm_alg_main_process = {"lm_alg_main", 4000, 13};

namespace {

AlgoCreator s_creator = &AlgoCreate;

// The first element counts the signal numbers that follow; a count of 0 accepts any signal.
const SIGSELECT link_selection[] = {1, LM_ALG_LINK_SIG};
const SIGSELECT any_signal_selection[] = {0};

}  // namespace

void LmAlgCreatorSet(AlgoCreator creator) { s_creator = creator != nullptr ? creator : &AlgoCreate; }

void lm_alg_main() { LmAlgInit(); }

void LmAlgInit() {
    CVAlgorithm* algorithm = s_creator();
    // Without an algorithm, a link request reaches the loop below, which logs it as unknown and
    // sends no reply.
    if (algorithm == nullptr) {
        dbgprintf("LmAlgInit():  Unable to create algorithm.\n");
    } else {
        union SIGNAL* request = ose::receive(link_selection);
        dbgprintf("LmAlgInit():  Received ptr to ProgAPI\n");
        algorithm->ProgApiPtrSet(request->link_request.prog_api);

        union SIGNAL* reply = ose::alloc(sizeof(LmAlgLinkReply), LM_ALG_LINK_SIG);
        reply->link_reply.algorithm = algorithm;
        ose::send(&reply, ose::sender(&request));
        dbgprintf("LmAlgInit():  Sent ptr to CVAlgorithm.\n");
        // Freed last because the reply takes its destination from this buffer.
        ose::free_buf(&request);
    }

    for (;;) {
        union SIGNAL* sig = ose::receive(any_signal_selection);
        if (sig->sigNo == LM_ALG_DESTRUCT_SIG) {
            if (algorithm != nullptr) {
                CVAlgorithm::AlgorithmDestruct(algorithm);
                algorithm = nullptr;
            }
            union SIGNAL* answer = ose::alloc(sizeof(LmAlgDestructSig), LM_ALG_DESTRUCT_SIG);
            ose::send(&answer, ose::sender(&sig));
        } else {
            dbgprintf("LmAlgInit(): Received unknown signal\n");
        }
        ose::free_buf(&sig);
    }
}
