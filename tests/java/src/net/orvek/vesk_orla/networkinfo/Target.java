// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import org.junit.jupiter.api.extension.ConditionEvaluationResult;
import org.junit.jupiter.api.extension.ExecutionCondition;
import org.junit.jupiter.api.extension.ExtensionContext;

/**
 * Which library the suite runs against. On Linux it is the host build, whose
 * stand-in for the Windows calls the tests script; on Windows it is one of
 * the real DLLs, which has no stand-in natives at all, so a test that
 * scripts the stand-in must not even start there.
 */
final class Target {
    static final boolean WINDOWS = System.getProperty("os.name", "").startsWith("Windows");

    private Target() {
    }

    /** Runs a test class only against the host build with its stand-in. */
    static final class StandInOnly implements ExecutionCondition {
        @Override
        public ConditionEvaluationResult evaluateExecutionCondition(ExtensionContext context) {
            return WINDOWS
                    ? ConditionEvaluationResult.disabled(
                            "scripts the host stand-in, which the Windows DLLs do not contain")
                    : ConditionEvaluationResult.enabled("host library with its stand-in");
        }
    }

    /** Runs a test class only on Windows, against a real DLL and the real machine. */
    static final class WindowsOnly implements ExecutionCondition {
        /** The reason given when the class is skipped; CI looks for it to catch a silent skip. */
        static final String SKIPPED = "needs a real Windows machine and DLL";

        @Override
        public ConditionEvaluationResult evaluateExecutionCondition(ExtensionContext context) {
            return WINDOWS
                    ? ConditionEvaluationResult.enabled("Windows DLL on a real machine")
                    : ConditionEvaluationResult.disabled(SKIPPED);
        }
    }
}
